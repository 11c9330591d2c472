#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Render.h"

// Builds low-poly meshes out of simple parts with flat colours. Every triangle gets its own three
// vertices and its face normal, so the result is flat shaded whatever the parts are.
//
// Parts are placed by the builder's current transform (push/pop) times the part's own placement.
// Triangles wind counter-clockwise seen from outside; a mirroring transform is undone so faces keep
// pointing out.
//
//   MeshBuilder b("barrel");
//   b.cylinder({0, 0, 0}, 0.3f, 0.8f, 10, palette::WoodMid);
//   b.submesh();  // a second material slot
//   b.box({0, 0.2f, 0}, {0.62f, 0.05f, 0.62f}, palette::Metal);
//   std::shared_ptr<Mesh> m = b.build();
class MeshBuilder {
public:
    explicit MeshBuilder(std::string name = "");

    // Starts a new submesh; the parts after it are drawn with the next material of the renderer.
    MeshBuilder& submesh();
    int submeshIndex() const { return static_cast<int>(starts_.size()) - 1; }

    // Placement stack: parts are transformed by the product of everything pushed.
    MeshBuilder& push(const Mat4& m);
    MeshBuilder& push(const Vec3& pos, const Quat& rot = Quat(1, 0, 0, 0), const Vec3& scale = Vec3(1));
    MeshBuilder& pop();

    // Faces vary in brightness by up to +-amount (0..1), decided by a hash of the face, so that
    // large flat areas read as hand-made. 0 turns it off.
    MeshBuilder& faceVariation(float amount);

    // Sides of the boxes and caps of the cylinders and cones that are never seen (under a deck,
    // against a neighbour) can be left out: every triangle costs a software renderer. The flags
    // name the part's own sides before it is turned; 0 builds everything again.
    enum Side : unsigned { NegX = 1, PosX = 2, NegY = 4, PosY = 8, NegZ = 16, PosZ = 32 };
    MeshBuilder& omitSides(unsigned sides);

    // Box centred on `center`, sides `size`, turned by `rot` about its centre.
    MeshBuilder& box(const Vec3& center, const Vec3& size, const Vec4& color,
                     const Quat& rot = Quat(1, 0, 0, 0));
    // Cylinder standing on `base` along its local +y (turned by `rot` about the base).
    MeshBuilder& cylinder(const Vec3& base, float radius, float height, int sides, const Vec4& color,
                          const Quat& rot = Quat(1, 0, 0, 0));
    // Truncated cone: radius r0 at the base, r1 at the top (0 makes a point).
    MeshBuilder& frustum(const Vec3& base, float r0, float r1, float height, int sides, const Vec4& color,
                         const Quat& rot = Quat(1, 0, 0, 0));
    MeshBuilder& cone(const Vec3& base, float radius, float height, int sides, const Vec4& color,
                      const Quat& rot = Quat(1, 0, 0, 0));
    // Low-poly sphere (segments around, rings from pole to pole); radii make an ellipsoid.
    MeshBuilder& sphere(const Vec3& center, float radius, const Vec4& color, int segments = 8, int rings = 5);
    MeshBuilder& ellipsoid(const Vec3& center, const Vec3& radii, const Vec4& color, int segments = 8,
                           int rings = 5, const Quat& rot = Quat(1, 0, 0, 0));
    // A 2D outline (x right, y up; any winding, may be concave but not self-crossing) made solid
    // between z = -depth/2 and +depth/2, then placed by `at`.
    MeshBuilder& extrude(const std::vector<Vec2>& outline, float depth, const Vec4& color,
                         const Mat4& at = Mat4(1));
    // Single faces; a quad is a-b-c-d around its edge.
    MeshBuilder& triangle(const Vec3& a, const Vec3& b, const Vec3& c, const Vec4& color);
    MeshBuilder& quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec4& color);
    // Copies another mesh's triangles (all its submeshes) into the current submesh, placed by `at`;
    // its vertex colours are multiplied by `tint`.
    MeshBuilder& merge(const Mesh& m, const Mat4& at = Mat4(1), const Vec4& tint = Vec4(1));

    size_t triangleCount() const { return indices_.size() / 3; }
    // The finished mesh (bounds computed). The builder may be used on afterwards.
    std::shared_ptr<Mesh> build() const;
    Mesh buildValue() const;

private:
    void emit(const Vec3& a, const Vec3& b, const Vec3& c, const Vec4& color);
    Mat4 current() const { return stack_.back(); }

    std::string name_;
    std::vector<Vertex> vertices_;
    std::vector<uint32_t> indices_;
    std::vector<uint32_t> starts_{0};  // first index of each submesh
    std::vector<Mat4> stack_{Mat4(1)};
    float variation_ = 0.f;
    unsigned omit_ = 0;
};

// Turns an outline into triangles (ear clipping). Returns index triples into `outline`, wound
// counter-clockwise; empty for fewer than three points.
std::vector<uint32_t> triangulatePolygon(const std::vector<Vec2>& outline);
