/*
 * Turns boxes, frustums, ellipsoids, extruded outlines and copied meshes into one flat-shaded
 * triangle list. The solid parts lay out faces in a local frame and hand them to a FaceSink, which
 * orients, places and tints them and then calls triangle(). That applies the top of the transform
 * stack and passes the corners to emit(), which appends vertices and indices; merge() goes to
 * emit() directly. Brightness variation, omitted sides and the stack are builder state, so a
 * setting holds for later parts until it is changed. buildValue() copies the result out and turns
 * the recorded start indices into submesh ranges.
 */
#include "engine/MeshBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Drops w without dividing by it, so m has to be affine (move, turn, scale or shear).
Vec3 xformPoint(const Mat4& m, const Vec3& p) {
    return Vec3(m * Vec4(p, 1));
}

// The determinant is negative when an odd number of axes is flipped: scale (-1, 1, 1) gives -1,
// while (-1, -1, 1) gives +1, a mere half turn that leaves the winding alone.
bool mirrors(const Mat4& m) {
    return glm::determinant(glm::mat3(m)) < 0.f;
}

// Stable per-face brightness offset in [-1, 1] from the face's centre.
float faceHash(const Vec3& c) {
    // Rounds to 1/64 of a unit, so 0.5 becomes 32, and centres that round to the same steps get
    // the same brightness.
    const auto q = [](float v) { return static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 64.f))); };
    uint32_t h = q(c.x) * 73856093u ^ q(c.y) * 19349663u ^ q(c.z) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // The low 16 bits map 0 to -1 and 65535 to 65535 / 32767.5 - 1 = 1.
    return static_cast<float>(h & 0xffffu) / 32767.5f - 1.f;
}

// Shoelace sum, positive for a counter-clockwise outline: the unit square (0,0), (1,0), (1,1),
// (0,1) adds 0 + 1 + 1 + 0, halved to 1. The same square walked backwards gives -1.
float signedArea(const std::vector<Vec2>& p) {
    float a = 0;
    for (size_t i = 0, n = p.size(); i < n; ++i) {
        const Vec2& u = p[i];
        const Vec2& v = p[(i + 1) % n];
        a += u.x * v.y - v.x * u.y;
    }
    return a * 0.5f;
}

// Twice the signed area of o-a-b: positive when the path turns left at a, 0 when the three are in
// line.
float cross2(const Vec2& o, const Vec2& a, const Vec2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Needs a-b-c counter-clockwise. Points on the border count as inside, so a corner lying on the
// intended cut blocks it too.
bool inTriangle(const Vec2& p, const Vec2& a, const Vec2& b, const Vec2& c) {
    const float d1 = cross2(a, b, p), d2 = cross2(b, c, p), d3 = cross2(c, a, p);
    return d1 >= 0 && d2 >= 0 && d3 >= 0;
}

}  // namespace

// Cuts off one convex corner at a time until three are left. For the unit square, corner 0 goes
// first as {3, 0, 1}, and the remaining {1, 2, 3} is the last triangle.
std::vector<uint32_t> triangulatePolygon(const std::vector<Vec2>& outline) {
    std::vector<uint32_t> out;
    const size_t n = outline.size();
    if (n < 3) return out;
    std::vector<uint32_t> idx(n);
    for (size_t i = 0; i < n; ++i)
        idx[i] = static_cast<uint32_t>(i);
    // Only the index list is reversed, so the returned numbers still refer to the caller's point
    // order.
    if (signedArea(outline) < 0) std::reverse(idx.begin(), idx.end());
    size_t guard = 0;
    // Each pass takes one index out, by a cut or by the fallback, so n - 3 passes suffice and the
    // guard is only an upper bound.
    while (idx.size() > 3 && guard++ < n * n) {
        bool clipped = false;
        const size_t m = idx.size();
        for (size_t i = 0; i < m; ++i) {
            const uint32_t ia = idx[(i + m - 1) % m], ib = idx[i], ic = idx[(i + 1) % m];
            const Vec2 &a = outline[ia], &b = outline[ib], &c = outline[ic];
            if (cross2(a, b, c) <= 1e-9f) continue;  // reflex or flat corner
            bool empty = true;
            // A convex corner may be cut only when no other remaining corner lies in its triangle;
            // in a concave outline the triangle could otherwise cover ground outside the shape.
            for (uint32_t j : idx) {
                if (j == ia || j == ib || j == ic) continue;
                if (inTriangle(outline[j], a, b, c)) {
                    empty = false;
                    break;
                }
            }
            if (!empty) continue;
            out.insert(out.end(), {ia, ib, ic});
            idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(i));
            clipped = true;
            break;
        }
        if (!clipped) {
            // Degenerate outline (collinear points): drop the flattest corner and go on.
            idx.erase(idx.begin());
        }
    }
    if (idx.size() == 3 && cross2(outline[idx[0]], outline[idx[1]], outline[idx[2]]) > 0)
        out.insert(out.end(), {idx[0], idx[1], idx[2]});
    return out;
}

MeshBuilder::MeshBuilder(std::string name) : name_(std::move(name)) {}

MeshBuilder& MeshBuilder::submesh() {
    // A call before any triangle does nothing, so the mesh does not begin with an empty slot.
    // After one box of 36 indices starts_ becomes {0, 36}; calling again at once gives {0, 36,
    // 36}, a deliberate-looking but valid range of length 0.
    if (!indices_.empty() || starts_.size() > 1) starts_.push_back(static_cast<uint32_t>(indices_.size()));
    return *this;
}

MeshBuilder& MeshBuilder::push(const Mat4& m) {
    // The new matrix goes on the right, so it acts on points first and the outer placements
    // follow. The stack holds finished products, which lets current() read just the top.
    stack_.push_back(current() * m);
    return *this;
}

MeshBuilder& MeshBuilder::push(const Vec3& pos, const Quat& rot, const Vec3& scale) {
    return push(math::trs(pos, rot, scale));
}

MeshBuilder& MeshBuilder::pop() {
    // The identity at the bottom stays, because current() reads stack_.back(); a surplus pop()
    // does nothing.
    if (stack_.size() > 1) stack_.pop_back();
    return *this;
}

MeshBuilder& MeshBuilder::faceVariation(float amount) {
    variation_ = std::clamp(amount, 0.f, 1.f);
    return *this;
}

void MeshBuilder::emit(const Vec3& a, const Vec3& b, const Vec3& c, const Vec4& color) {
    // The cross product points out of the side from which a-b-c runs counter-clockwise, so the
    // caller's order decides the normal. Its length is twice the area, and the check below also
    // keeps the division away from zero.
    const Vec3 n = glm::cross(b - a, c - a);
    const float len = glm::length(n);
    if (len < 1e-12f) return;  // degenerate: nothing to see
    const Vec3 normal = n / len;
    const uint32_t base = static_cast<uint32_t>(vertices_.size());
    for (const Vec3* p : {&a, &b, &c})
        vertices_.push_back(Vertex{*p, normal, color});
    indices_.insert(indices_.end(), {base, base + 1, base + 2});
}

namespace {

// One planar face in the part's local frame: fan-triangulated, turned to face `outward`, then
// placed by `m`. All its triangles share one brightness so a quad reads as one face.
struct FaceSink {
    // Held by reference: the matrix must outlive the sink.
    const Mat4& m;
    bool flip;
    float variation;
    void operator()(MeshBuilder& b, std::initializer_list<Vec3> local, const Vec3& outward,
                    const Vec4& color) const {
        std::vector<Vec3> p(local);
        if (p.size() < 3) return;
        // The first three corners decide which way the face looks, so they must not be in line.
        // The test is made in the local frame, before m can mirror anything.
        const Vec3 n = glm::cross(p[1] - p[0], p[2] - p[0]);
        if (glm::dot(n, outward) < 0) std::reverse(p.begin(), p.end());
        Vec3 centre(0);
        for (auto& v : p) {
            v = xformPoint(m, v);
            centre += v;
        }
        centre /= static_cast<float>(p.size());
        // A mirroring m has reversed the winding just set, so it is turned back here. Mirroring by
        // the builder's own transform is handled separately in triangle().
        if (flip) std::reverse(p.begin(), p.end());
        Vec4 col = color;
        if (variation > 0) {
            // The centre includes m but not the builder's stack, so a part pushed to another place
            // keeps its pattern. With variation 0.1 the factor runs from 0.9 to 1.1; alpha is left
            // as it was.
            const float k = 1.f + variation * faceHash(centre);
            col = Vec4(glm::clamp(Vec3(color) * k, Vec3(0), Vec3(1)), color.w);
        }
        for (size_t i = 1; i + 1 < p.size(); ++i)
            b.triangle(p[0], p[i], p[i + 1], col);
    }
};

}  // namespace

MeshBuilder& MeshBuilder::triangle(const Vec3& a, const Vec3& b, const Vec3& c, const Vec4& color) {
    const Mat4 m = current();
    // Swapping two corners undoes the mirrored winding, and emit() then derives an outward normal
    // from the corrected order.
    if (mirrors(m))
        emit(xformPoint(m, a), xformPoint(m, c), xformPoint(m, b), color);
    else
        emit(xformPoint(m, a), xformPoint(m, b), xformPoint(m, c), color);
    return *this;
}

MeshBuilder& MeshBuilder::quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d,
                               const Vec4& color) {
    // Split along a-c, so that diagonal must lie inside the quad. Corners that are not in one
    // plane give two different normals.
    triangle(a, b, c, color);
    triangle(a, c, d, color);
    return *this;
}

MeshBuilder& MeshBuilder::omitSides(unsigned sides) {
    omit_ = sides;
    return *this;
}

MeshBuilder& MeshBuilder::box(const Vec3& center, const Vec3& size, const Vec4& color, const Quat& rot) {
    // The size goes into the corners and not into this matrix, which only moves and turns; hence
    // the sink's flip is false.
    const Mat4 m = math::trs(center, rot, Vec3(1));
    // Faces are placed by m here; triangle() adds the builder's own transform.
    const FaceSink face{m, false, variation_};
    const Vec3 h = size * 0.5f;
    // Corners 0 to 3 go round the -z side and 4 to 7 lie opposite them at +z. The faces below need
    // only list corners in order round the edge, since the sink picks the direction.
    const Vec3 c[8] = {{-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {-h.x, h.y, -h.z},
                       {-h.x, -h.y, h.z},  {h.x, -h.y, h.z},  {h.x, h.y, h.z},  {-h.x, h.y, h.z}};
    if (!(omit_ & NegZ)) face(*this, {c[0], c[1], c[2], c[3]}, {0, 0, -1}, color);
    if (!(omit_ & PosZ)) face(*this, {c[4], c[5], c[6], c[7]}, {0, 0, 1}, color);
    if (!(omit_ & NegX)) face(*this, {c[0], c[4], c[7], c[3]}, {-1, 0, 0}, color);
    if (!(omit_ & PosX)) face(*this, {c[1], c[5], c[6], c[2]}, {1, 0, 0}, color);
    if (!(omit_ & NegY)) face(*this, {c[0], c[1], c[5], c[4]}, {0, -1, 0}, color);
    if (!(omit_ & PosY)) face(*this, {c[3], c[2], c[6], c[7]}, {0, 1, 0}, color);
    return *this;
}

MeshBuilder& MeshBuilder::frustum(const Vec3& base, float r0, float r1, float height, int sides,
                                  const Vec4& color, const Quat& rot) {
    sides = std::max(sides, 3);
    const Mat4 m = math::trs(base, rot, Vec3(1));
    const FaceSink face{m, false, variation_};
    // Angle 0 is at +z and grows toward +x: with 4 sides, i = 0 gives (0, y, r) and i = 1 gives
    // (r, y, 0).
    auto ring = [&](float r, float y, int i) {
        const float a = 2.f * math::kPi * static_cast<float>(i) / static_cast<float>(sides);
        return Vec3(r * std::sin(a), y, r * std::cos(a));
    };
    for (int i = 0; i < sides; ++i) {
        const Vec3 b0 = ring(r0, 0, i), b1 = ring(r0, 0, i + 1);
        const Vec3 t0 = ring(r1, height, i), t1 = ring(r1, height, i + 1);
        // Taken from a ring of radius 1, so the direction still exists where r0 or r1 is 0.
        const Vec3 mid = (ring(1, 0, i) + ring(1, 0, i + 1)) * 0.5f;
        const Vec3 outward(mid.x, 0, mid.z);
        if (r1 <= 1e-6f)
            face(*this, {b0, b1, t0}, outward + Vec3(0, r0 / std::max(height, 1e-6f), 0), color);
        else if (r0 <= 1e-6f)
            face(*this, {b0, t1, t0}, outward + Vec3(0, -r1 / std::max(height, 1e-6f), 0), color);
        else
            face(*this, {b0, b1, t1, t0}, outward, color);
    }
    // Caps as fans around their centre so the polygon stays one flat face.
    if (r0 > 1e-6f && !(omit_ & NegY))
        for (int i = 0; i < sides; ++i)
            face(*this, {Vec3(0), ring(r0, 0, i), ring(r0, 0, i + 1)}, {0, -1, 0}, color);
    // A pointed end has no cap. A closed 10-sided cylinder comes to 20 side and 20 cap triangles,
    // a cone to 10 and 10.
    if (r1 > 1e-6f && !(omit_ & PosY))
        for (int i = 0; i < sides; ++i)
            face(*this, {Vec3(0, height, 0), ring(r1, height, i), ring(r1, height, i + 1)}, {0, 1, 0}, color);
    return *this;
}

MeshBuilder& MeshBuilder::cylinder(const Vec3& base, float radius, float height, int sides, const Vec4& color,
                                   const Quat& rot) {
    return frustum(base, radius, radius, height, sides, color, rot);
}

MeshBuilder& MeshBuilder::cone(const Vec3& base, float radius, float height, int sides, const Vec4& color,
                               const Quat& rot) {
    return frustum(base, radius, 0.f, height, sides, color, rot);
}

MeshBuilder& MeshBuilder::sphere(const Vec3& center, float radius, const Vec4& color, int segments,
                                 int rings) {
    return ellipsoid(center, Vec3(radius), color, segments, rings);
}

MeshBuilder& MeshBuilder::ellipsoid(const Vec3& center, const Vec3& radii, const Vec4& color, int segments,
                                    int rings, const Quat& rot) {
    segments = std::max(segments, 3);
    // Two rows at least, so that the top and bottom rows, which are built differently, are not the
    // same row.
    rings = std::max(rings, 2);
    // Points are made on a unit sphere and the radii act as scale, so an odd number of negative
    // radii mirrors the part and sets flip.
    const Mat4 m = math::trs(center, rot, radii);
    const FaceSink face{m, mirrors(m), variation_};
    auto pt = [&](int ring, int seg) {
        const float th = math::kPi * static_cast<float>(ring) / static_cast<float>(rings);
        const float ph = 2.f * math::kPi * static_cast<float>(seg) / static_cast<float>(segments);
        return Vec3(std::sin(th) * std::sin(ph), std::cos(th), std::sin(th) * std::cos(ph));
    };
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            const Vec3 a = pt(r, s), b = pt(r, s + 1), c = pt(r + 1, s + 1), d = pt(r + 1, s);
            const Vec3 out = (a + b + c + d) * 0.25f;
            // At the top pole a and b coincide, at the bottom c and d do, so those rows use one
            // triangle per segment. The default 8 segments and 5 rings give 8 + 3 * 16 + 8 = 64
            // triangles.
            if (r == 0)
                face(*this, {a, c, d}, out, color);
            else if (r == rings - 1)
                face(*this, {a, b, c}, out, color);
            else
                face(*this, {a, b, c, d}, out, color);
        }
    }
    return *this;
}

MeshBuilder& MeshBuilder::extrude(const std::vector<Vec2>& outlineIn, float depth, const Vec4& color,
                                  const Mat4& at) {
    if (outlineIn.size() < 3) return *this;
    std::vector<Vec2> outline = outlineIn;
    // The side walls below find their outward direction from a counter-clockwise outline. The
    // indices in tris refer to this copy, not to outlineIn.
    if (signedArea(outline) < 0) std::reverse(outline.begin(), outline.end());
    const auto tris = triangulatePolygon(outline);
    const FaceSink face{at, mirrors(at), variation_};
    const float hz = depth * 0.5f;
    // Caps: one brightness for the whole outline, so emit them directly rather than per triangle.
    const FaceSink capFace{at, mirrors(at), 0.f};
    Vec4 capCol[2] = {color, color};
    if (variation_ > 0) {
        for (int s = 0; s < 2; ++s) {
            // Each cap is hashed at the outline's first point on its own side, so front and back
            // can differ. capFace has variation 0 and leaves the finished colour alone.
            const float k = 1.f + variation_ * faceHash(xformPoint(at, Vec3(outline[0], s ? hz : -hz)));
            capCol[s] = Vec4(glm::clamp(Vec3(color) * k, Vec3(0), Vec3(1)), color.w);
        }
    }
    for (size_t t = 0; t + 2 < tris.size(); t += 3) {
        const Vec2 &a = outline[tris[t]], &b = outline[tris[t + 1]], &c = outline[tris[t + 2]];
        capFace(*this, {Vec3(a, hz), Vec3(b, hz), Vec3(c, hz)}, {0, 0, 1}, capCol[1]);
        capFace(*this, {Vec3(a, -hz), Vec3(b, -hz), Vec3(c, -hz)}, {0, 0, -1}, capCol[0]);
    }
    for (size_t i = 0, n = outline.size(); i < n; ++i) {
        const Vec2& p = outline[i];
        const Vec2& q = outline[(i + 1) % n];
        // For the edge (0,0) to (1,0) of a counter-clockwise square this gives (0, -1), away from
        // the inside.
        const Vec3 outward(q.y - p.y, p.x - q.x, 0);  // right of the edge of a CCW outline
        face(*this, {Vec3(p, -hz), Vec3(q, -hz), Vec3(q, hz), Vec3(p, hz)}, outward, color);
    }
    return *this;
}

MeshBuilder& MeshBuilder::merge(const Mesh& mesh, const Mat4& at, const Vec4& tint) {
    const Mat4 m = current() * at;
    const bool flip = mirrors(m);
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        // at() throws on an index beyond the vertices; triangles emitted before that stay in the
        // builder. The first vertex's colour is used for the whole triangle, and emit() works out
        // a new face normal in place of the stored ones.
        const Vertex& a = mesh.vertices.at(mesh.indices[t]);
        const Vertex& b = mesh.vertices.at(mesh.indices[t + 1]);
        const Vertex& c = mesh.vertices.at(mesh.indices[t + 2]);
        const Vec3 pa = xformPoint(m, a.position), pb = xformPoint(m, b.position),
                   pc = xformPoint(m, c.position);
        if (flip)
            emit(pa, pc, pb, a.color * tint);
        else
            emit(pa, pb, pc, a.color * tint);
    }
    return *this;
}

Mesh MeshBuilder::buildValue() const {
    Mesh m;
    m.name = name_;
    m.vertices = vertices_;
    m.indices = indices_;
    // With a single part list the submesh table stays empty. Otherwise each range ends where the
    // next starts: starts {0, 36} with 60 indices give {0, 36} and {36, 24}.
    if (starts_.size() > 1) {
        for (size_t i = 0; i < starts_.size(); ++i) {
            const uint32_t end =
                i + 1 < starts_.size() ? starts_[i + 1] : static_cast<uint32_t>(indices_.size());
            m.submeshes.push_back({starts_[i], end - starts_[i]});
        }
    }
    m.recalcBounds();
    return m;
}

std::shared_ptr<Mesh> MeshBuilder::build() const {
    return std::make_shared<Mesh>(buildValue());
}
