/*
 * Draws an ImGui frame with two programs: one samples the texture, the other only writes the
 * vertex colour, for triangles that would read nothing but the atlas's white pixel. render()
 * copies the vertices and indices of all lists together, cuts the atlas commands into textured and
 * solid runs, uploads everything once and then walks the commands again to draw their runs in
 * order. Before the cutting, fans of one colour are triangulated anew to avoid long slivers.
 * init() must have succeeded before render() draws anything, and the GL state found at the start
 * of a frame is put back at its end.
 */
#include "desktop/UiDrawer.h"

#include <GL/glew.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "render/GlUtil.h"

namespace {

// The layout and arithmetic of ImGui's own OpenGL 3 back end, so that both draw the same picture.
const char* const kVertexShader = R"(#version 330 core
layout (location = 0) in vec2 Position;
layout (location = 1) in vec2 UV;
layout (location = 2) in vec4 Color;
uniform mat4 ProjMtx;
out vec2 Frag_UV;
out vec4 Frag_Color;
void main() {
    Frag_UV = UV;
    Frag_Color = Color;
    gl_Position = ProjMtx * vec4(Position.xy, 0, 1);
}
)";

const char* const kTexturedFragment = R"(#version 330 core
in vec2 Frag_UV;
in vec4 Frag_Color;
uniform sampler2D Texture;
layout (location = 0) out vec4 Out_Color;
void main() {
    Out_Color = Frag_Color * texture(Texture, Frag_UV.st);
}
)";

// Gives the same colour as the textured program wherever the texel is opaque white, because
// multiplying by one changes nothing.
const char* const kSolidFragment = R"(#version 330 core
in vec2 Frag_UV;
in vec4 Frag_Color;
layout (location = 0) out vec4 Out_Color;
void main() {
    Out_Color = Frag_Color;
}
)";

// ImDrawIdx is 16 or 32 bits wide depending on how ImGui is configured; the type passed to the
// draw call has to match.
constexpr GLenum kIndexType = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;

// A solid run costs a draw call of its own only where it covers enough pixels: llvmpipe pays about
// 20 µs for a call and a few ns more per pixel for the atlas fetch, even on two threads.
constexpr float kMinSolidPixels = 2500.f;

// Exact comparison works because ImGui copies the white pixel's coordinates unchanged into the
// vertices of plain shapes. All three corners must pass, or the interpolated coordinates would
// leave that pixel.
bool onWhite(const ImDrawVert& v, ImVec2 white) {
    return v.uv.x == white.x && v.uv.y == white.y;
}

// Half the absolute cross product of two edges, so the winding does not matter. The result is in
// squared interface units, not pixels.
float area(const ImDrawVert& a, const ImDrawVert& b, const ImDrawVert& c) {
    return 0.5f *
           std::fabs((b.pos.x - a.pos.x) * (c.pos.y - a.pos.y) - (c.pos.x - a.pos.x) * (b.pos.y - a.pos.y));
}

// A convex polygon turns one way, once round: a fan over it covers it exactly once.
bool convex(const ImDrawVert* vtx, const std::vector<ImDrawIdx>& poly) {
    const size_t n = poly.size();
    // Sum of the signed angles between successive edges. The sign test alone would accept a
    // five-pointed star drawn in one stroke, which keeps turning the same way but goes round
    // twice, about 12.57 instead of 6.28.
    float turned = 0;
    int sign = 0;
    for (size_t k = 0; k < n; ++k) {
        const ImVec2 a = vtx[poly[k]].pos, b = vtx[poly[(k + 1) % n]].pos, c = vtx[poly[(k + 2) % n]].pos;
        const float ux = b.x - a.x, uy = b.y - a.y, wx = c.x - b.x, wy = c.y - b.y;
        // The cross product carries the direction of the turn, and together with the dot product
        // it gives the signed angle through atan2.
        const float cross = ux * wy - uy * wx, dot = ux * wx + uy * wy;
        // Points on a straight side turn by rounding noise only: no turn either way.
        const float straight = 1e-4f * std::sqrt((ux * ux + uy * uy) * (wx * wx + wy * wy));
        if (cross > straight || cross < -straight) {
            const int s = cross > 0 ? 1 : -1;
            if (sign != 0 && s != sign) return false;
            sign = s;
        }
        turned += std::atan2(cross, dot);
    }
    constexpr float kTurn = 6.2831853f;
    // A sign of zero means that no corner turned at all, so the points lie on a line and there is
    // no area to triangulate.
    return sign != 0 && std::fabs(std::fabs(turned) - kTurn) < 0.01f;
}

// Triangles of a convex polygon with short edges: the ear with the shortest cut goes first, so
// the many corners of a rounded outline become small triangles along it, and only a few large
// triangles span the middle. A fan from one corner would draw a long sliver to every other one.
void triangulateShortCuts(const ImDrawVert* vtx, const std::vector<ImDrawIdx>& poly, ImDrawIdx* idx) {
    // Needs at least three corners. Writes n - 2 triangles, exactly as many as the fan had, so the
    // result fits into the fan's own index slots.
    const size_t n = poly.size();
    // The corners still left form a ring linked through prev and next; cutting an ear only unlinks
    // its corner.
    std::vector<size_t> prev(n), next(n);
    for (size_t k = 0; k < n; ++k) {
        prev[k] = (k + n - 1) % n;
        next[k] = (k + 1) % n;
    }
    // Squared length of the edge that cutting corner k would create, between its two neighbours.
    // Squares are enough for comparing.
    const auto cut = [&](size_t k) {
        const ImVec2 a = vtx[poly[prev[k]]].pos, b = vtx[poly[next[k]]].pos;
        return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
    };
    size_t out = 0, start = 0;
    // In a convex polygon each corner is an ear, and what remains after a cut is convex again, so
    // no test for containment is needed. In a regular hexagon, with equal cuts settled in scan
    // order, this cuts 5-0-1, 1-2-3 and 3-4-5 and leaves 3-5-1 for the middle.
    for (size_t left = n; left > 3; --left) {
        size_t best = start;
        float bestCut = cut(start);
        for (size_t k = next[start]; k != start; k = next[k])
            if (const float c = cut(k); c < bestCut) {
                best = k;
                bestCut = c;
            }
        // Neighbour, corner, neighbour keeps the winding of the outline.
        idx[out++] = poly[prev[best]];
        idx[out++] = poly[best];
        idx[out++] = poly[next[best]];
        next[prev[best]] = next[best];
        prev[next[best]] = prev[best];
        // The start must be a corner still in the ring, or the scan above would never come back to
        // it.
        start = next[best];
    }
    idx[out++] = poly[prev[start]];
    idx[out++] = poly[start];
    idx[out++] = poly[next[start]];
}

// What the back end saves and puts back, so that the world's next frame finds its own state.
struct SavedState {
    // The element buffer is missing here because its binding belongs to the vertex array and
    // returns with it. The array buffer binding does not, so it is kept separately.
    GLint activeTexture = 0, program = 0, texture = 0, sampler = 0, arrayBuffer = 0, vertexArray = 0;
    // The query can write two values, front and back; restore() applies the first to both faces.
    GLint polygonMode[2] = {};
    GLint viewport[4] = {}, scissorBox[4] = {};
    GLint blendSrcRgb = 0, blendDstRgb = 0, blendSrcAlpha = 0, blendDstAlpha = 0;
    GLint blendEquationRgb = 0, blendEquationAlpha = 0;
    GLboolean blend = 0, cull = 0, depth = 0, stencil = 0, scissor = 0, primitiveRestart = 0;

    void save() {
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
        // The texture and sampler read below are those of unit 0, the one the interface draws
        // with. The caller's active unit has to be read before this switch.
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
        glGetIntegerv(GL_POLYGON_MODE, polygonMode);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
        glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrcRgb);
        glGetIntegerv(GL_BLEND_DST_RGB, &blendDstRgb);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSrcAlpha);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDstAlpha);
        glGetIntegerv(GL_BLEND_EQUATION_RGB, &blendEquationRgb);
        glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &blendEquationAlpha);
        blend = glIsEnabled(GL_BLEND);
        cull = glIsEnabled(GL_CULL_FACE);
        depth = glIsEnabled(GL_DEPTH_TEST);
        stencil = glIsEnabled(GL_STENCIL_TEST);
        scissor = glIsEnabled(GL_SCISSOR_TEST);
        primitiveRestart = glIsEnabled(GL_PRIMITIVE_RESTART);
    }

    static void setEnabled(GLenum cap, GLboolean on) {
        if (on)
            glEnable(cap);
        else
            glDisable(cap);
    }

    void restore() const {
        glUseProgram(static_cast<GLuint>(program));
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        glBindSampler(0, static_cast<GLuint>(sampler));
        // Comes after the texture is bound again, since glBindTexture acts on the active unit and
        // the saved texture belongs to unit 0.
        glActiveTexture(static_cast<GLenum>(activeTexture));
        glBindVertexArray(static_cast<GLuint>(vertexArray));
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
        glBlendEquationSeparate(static_cast<GLenum>(blendEquationRgb),
                                static_cast<GLenum>(blendEquationAlpha));
        glBlendFuncSeparate(static_cast<GLenum>(blendSrcRgb), static_cast<GLenum>(blendDstRgb),
                            static_cast<GLenum>(blendSrcAlpha), static_cast<GLenum>(blendDstAlpha));
        setEnabled(GL_BLEND, blend);
        setEnabled(GL_CULL_FACE, cull);
        setEnabled(GL_DEPTH_TEST, depth);
        setEnabled(GL_STENCIL_TEST, stencil);
        setEnabled(GL_SCISSOR_TEST, scissor);
        setEnabled(GL_PRIMITIVE_RESTART, primitiveRestart);
        glPolygonMode(GL_FRONT_AND_BACK, static_cast<GLenum>(polygonMode[0]));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
    }
};

}  // namespace

// The runs cover the whole triangles of the range in their original order, so overlapping shapes
// still paint over each other correctly. Their first index counts from idx.
std::vector<UiRun> splitSolidRuns(const ImDrawVert* vtx, const ImDrawIdx* idx, unsigned count, ImVec2 whiteUv,
                                  float minSolidArea) {
    struct Raw {
        UiRun run;
        float area = 0;
    };
    std::vector<Raw> raw;
    for (unsigned i = 0; i + 3 <= count; i += 3) {
        const ImDrawVert &a = vtx[idx[i]], &b = vtx[idx[i + 1]], &c = vtx[idx[i + 2]];
        const bool solid = onWhite(a, whiteUv) && onWhite(b, whiteUv) && onWhite(c, whiteUv);
        // A new run starts only where solidity changes, so neighbours in raw always alternate
        // between solid and textured.
        if (raw.empty() || raw.back().run.solid != solid) raw.push_back({{i, 0, solid}, 0.f});
        raw.back().run.count += 3;
        // Plain sum of triangle areas: overlaps count twice and clipping is not considered.
        if (solid) raw.back().area += area(a, b, c);
    }
    std::vector<UiRun> runs;
    for (Raw& r : raw) {
        // A solid run that is too small goes back to the textured program, which draws it alike,
        // and then merges with its neighbours. With a minimum of 2500, runs of 30 textured, 6
        // solid (area 400) and 12 textured indices become a single run of 48.
        if (r.run.solid && r.area < minSolidArea) r.run.solid = false;
        if (!runs.empty() && runs.back().solid == r.run.solid)
            runs.back().count += r.run.count;
        else
            runs.push_back(r.run);
    }
    return runs;
}

// Rewrites the indices in place. Each fan keeps its position and its number of indices, so command
// offsets and counts stay valid.
void rebalanceSolidFans(const ImDrawVert* vtx, ImDrawIdx* idx, unsigned count, ImVec2 whiteUv) {
    std::vector<ImDrawIdx> poly;
    unsigned i = 0;
    while (i + 3 <= count) {
        const ImU32 col = vtx[idx[i]].col;
        // One colour for all corners is required: with differing colours, other triangles would
        // interpolate differently and change the picture.
        const auto plain = [&](ImDrawIdx v) { return vtx[v].col == col && onWhite(vtx[v], whiteUv); };
        if (!plain(idx[i]) || !plain(idx[i + 1]) || !plain(idx[i + 2])) {
            i += 3;
            continue;
        }
        // Triangles (v0, a, b), (v0, b, c), (v0, c, d)…: the polygon v0, a, b, c, d…
        poly.assign({idx[i], idx[i + 1], idx[i + 2]});
        unsigned end = i + 3;
        // The fan goes on while a triangle starts at the same first corner and takes up the last
        // one added. Indices 0 1 2, 0 2 3, 0 3 4 give the polygon 0 1 2 3 4 and move end on by 9.
        while (end + 3 <= count && idx[end] == poly[0] && idx[end + 1] == poly.back() &&
               plain(idx[end + 2])) {
            poly.push_back(idx[end + 2]);
            end += 3;
        }
        // A triangle has no other division and a quad only its other diagonal, so the work starts
        // at five corners. Outlines that are not convex keep their triangles.
        if (poly.size() >= 5 && convex(vtx, poly)) triangulateShortCuts(vtx, poly, idx + i);
        i = end;
    }
}

// indices is a writable copy of the list's whole index buffer, as the list itself is const. The
// returned runs count from the start of that copy, not from the command.
std::vector<UiRun> prepareAtlasCommand(const ImDrawList& list, const ImDrawCmd& cmd, ImVec2 whiteUv,
                                       float minSolidArea, ImDrawIdx* indices) {
    // The command's indices are relative to its VtxOffset.
    const ImDrawVert* vtx = list.VtxBuffer.Data + cmd.VtxOffset;
    rebalanceSolidFans(vtx, indices + cmd.IdxOffset, cmd.ElemCount, whiteUv);
    std::vector<UiRun> runs =
        splitSolidRuns(vtx, indices + cmd.IdxOffset, cmd.ElemCount, whiteUv, minSolidArea);
    for (UiRun& r : runs)
        r.first += cmd.IdxOffset;
    return runs;
}

UiDrawer::~UiDrawer() {
    release();
}

// Can be called repeatedly, because the names are zeroed after deletion. While any name is set,
// the GL context must be current.
void UiDrawer::release() {
    textured_.reset();
    solid_.reset();
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (ebo_) glDeleteBuffers(1, &ebo_);
    vao_ = vbo_ = ebo_ = 0;
}

// Starts from nothing, so it can be called again. On failure vao_ stays zero, which makes render()
// return without drawing.
bool UiDrawer::init(std::string& err) {
    release();
    textured_ = std::make_unique<GlProgram>();
    solid_ = std::make_unique<GlProgram>();
    if (!textured_->build("interface", kVertexShader, kTexturedFragment, err) ||
        !solid_->build("interface without texture", kVertexShader, kSolidFragment, err)) {
        release();
        return false;
    }
    GLint lastVertexArray = 0, lastArrayBuffer = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &lastVertexArray);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &lastArrayBuffer);
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ebo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Bound while vao_ is bound, so the vertex array remembers it and setupState() need not bind
    // it again.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    const auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
    // Each pointer call also records the buffer bound to GL_ARRAY_BUFFER, so vbo_ must be bound by
    // now.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), at(offsetof(ImDrawVert, pos)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), at(offsetof(ImDrawVert, uv)));
    // Normalised: colour bytes from 0 to 255 reach the shader as 0 to 1.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert), at(offsetof(ImDrawVert, col)));
    glBindVertexArray(static_cast<GLuint>(lastVertexArray));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(lastArrayBuffer));
    return true;
}

// Run at the start of a frame and again when a command asks for a state reset. It leaves the
// textured program bound, and render() relies on that.
void UiDrawer::setupState(const ImDrawData& dd, int fbWidth, int fbHeight) {
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_SCISSOR_TEST);
    glDisable(GL_PRIMITIVE_RESTART);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glViewport(0, 0, fbWidth, fbHeight);
    const float l = dd.DisplayPos.x, r = dd.DisplayPos.x + dd.DisplaySize.x;
    const float t = dd.DisplayPos.y, b = dd.DisplayPos.y + dd.DisplaySize.y;
    // Maps the display rectangle to clip space with y pointing down. For 800 x 600 at the origin,
    // x = 800 gives 2 - 1 = 1, y = 0 gives 1 and y = 600 gives -2 + 1 = -1.
    const Mat4 proj(Vec4(2.f / (r - l), 0, 0, 0), Vec4(0, 2.f / (t - b), 0, 0), Vec4(0, 0, -1, 0),
                    Vec4((r + l) / (l - r), (t + b) / (b - t), 0, 1));
    // Both programs need the projection, since a frame can switch between them from run to run.
    solid_->use();
    solid_->set("ProjMtx", proj);
    textured_->use();
    textured_->set("ProjMtx", proj);
    textured_->set("Texture", 0);
    // A sampler object left on unit 0 would override the filtering set on the textures themselves.
    glBindSampler(0, 0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
}

void UiDrawer::render(const ImDrawData* dd) {
    // Reset before the early returns, so a frame that is not drawn counts zero calls.
    drawCalls_ = 0;
    if (!dd || !vao_) return;
    const int fbWidth = static_cast<int>(dd->DisplaySize.x * dd->FramebufferScale.x);
    const int fbHeight = static_cast<int>(dd->DisplaySize.y * dd->FramebufferScale.y);
    // Also keeps the projection from dividing by a display size of zero.
    if (fbWidth <= 0 || fbHeight <= 0) return;

    SavedState saved;
    saved.save();
    setupState(*dd, fbWidth, fbHeight);
    const ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    const ImTextureID atlasId = atlas ? atlas->TexID : ImTextureID{};
    const ImVec2 white = atlas ? atlas->TexUvWhitePixel : ImVec2(-1.f, -1.f);
    // The threshold is in screen pixels, the vertices in interface units.
    const float pixelsPerUnit = dd->FramebufferScale.x * dd->FramebufferScale.y;
    // At a framebuffer scale of 2 x 2 one square unit covers 4 pixels, so the limit becomes 2500 /
    // 4 = 625 square units.
    const float minSolidArea = pixelsPerUnit > 0 ? kMinSolidPixels / pixelsPerUnit : 0.f;
    const ImVec2 clipOff = dd->DisplayPos, clipScale = dd->FramebufferScale;
    // Which program is bound: unknown after a callback, which may have bound its own.
    enum class Bound { Unknown, Textured, Solid } bound = Bound::Textured;
    const auto draw = [&](const UiRun& run, unsigned vtxOffset) {
        if (run.count == 0) return;
        const Bound want = run.solid ? Bound::Solid : Bound::Textured;
        if (bound != want) (run.solid ? solid_ : textured_)->use();
        bound = want;
        // The base vertex is added after the index is read, so even 16-bit indices reach lists
        // that lie far back in the shared vertex buffer.
        glDrawElementsBaseVertex(
            GL_TRIANGLES, static_cast<GLsizei>(run.count), kIndexType,
            reinterpret_cast<const void*>(static_cast<uintptr_t>(run.first) * sizeof(ImDrawIdx)),
            static_cast<GLint>(vtxOffset));
        ++drawCalls_;
    };

    // The whole frame goes to the GPU in one upload: a buffer replaced between draws would make a
    // software driver finish the draws before it, list after list. The atlas's commands are cut
    // into runs first, which rewrites their indices.
    vertices_.clear();
    indices_.clear();
    runs_.clear();
    runStart_.clear();
    listVertexBase_.clear();
    for (int n = 0; n < dd->CmdListsCount; ++n) {
        const ImDrawList* list = dd->CmdLists[n];
        const unsigned vtxBase = static_cast<unsigned>(vertices_.size());
        const unsigned idxBase = static_cast<unsigned>(indices_.size());
        listVertexBase_.push_back(vtxBase);
        vertices_.insert(vertices_.end(), list->VtxBuffer.begin(), list->VtxBuffer.end());
        // Working on a copy leaves ImGui's own index buffers untouched when fans are rewritten.
        indices_.insert(indices_.end(), list->IdxBuffer.begin(), list->IdxBuffer.end());
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            // Each command gets an entry, callbacks an empty range, so that the second pass can
            // find its runs by command number. Commands with 2 runs, a callback and 1 run give 0,
            // 2, 2 and, with the closing entry, 3.
            runStart_.push_back(runs_.size());
            if (cmd.UserCallback) continue;
            if (atlasId != ImTextureID{} && cmd.GetTexID() == atlasId) {
                for (UiRun run :
                     prepareAtlasCommand(*list, cmd, white, minSolidArea, indices_.data() + idxBase)) {
                    run.first += idxBase;
                    runs_.push_back(run);
                }
            } else {
                // In another texture the same coordinates need not hit a white texel, so the
                // command stays whole and textured.
                runs_.push_back(UiRun{idxBase + cmd.IdxOffset, cmd.ElemCount, false});
            }
        }
    }
    // Closing entry: the drawing loop reads runStart_[command + 1] for the last command too.
    runStart_.push_back(runs_.size());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(ImDrawVert)),
                 vertices_.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices_.size() * sizeof(ImDrawIdx)),
                 indices_.data(), GL_STREAM_DRAW);

    size_t command = 0;
    for (int n = 0; n < dd->CmdListsCount; ++n) {
        const ImDrawList* list = dd->CmdLists[n];
        // The command number advances in the loop header, so callbacks and clipped commands count
        // as well and stay in step with runStart_.
        for (int c = 0; c < list->CmdBuffer.Size; ++c, ++command) {
            const ImDrawCmd& cmd = list->CmdBuffer[c];
            if (cmd.UserCallback) {
                // This value is a marker that ImGui defines, not a function, and must not be
                // called.
                if (cmd.UserCallback == ImDrawCallback_ResetRenderState) {
                    setupState(*dd, fbWidth, fbHeight);
                    bound = Bound::Textured;
                } else {
                    cmd.UserCallback(list, &cmd);
                    bound = Bound::Unknown;
                }
                continue;
            }
            // Clip rectangles come in interface units; taking off the display origin and scaling
            // turns them into framebuffer pixels.
            const ImVec2 clipMin((cmd.ClipRect.x - clipOff.x) * clipScale.x,
                                 (cmd.ClipRect.y - clipOff.y) * clipScale.y);
            const ImVec2 clipMax((cmd.ClipRect.z - clipOff.x) * clipScale.x,
                                 (cmd.ClipRect.w - clipOff.y) * clipScale.y);
            if (clipMax.x <= clipMin.x || clipMax.y <= clipMin.y) continue;
            // GL counts the scissor box from the bottom edge. With a height of 600, a clip from y
            // = 100 to 250 starts at 600 - 250 = 350 and is 150 high.
            glScissor(static_cast<int>(clipMin.x), static_cast<int>(static_cast<float>(fbHeight) - clipMax.y),
                      static_cast<int>(clipMax.x - clipMin.x), static_cast<int>(clipMax.y - clipMin.y));
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<intptr_t>(cmd.GetTexID())));
            for (size_t r = runStart_[command]; r < runStart_[command + 1]; ++r)
                draw(runs_[r], listVertexBase_[static_cast<size_t>(n)] + cmd.VtxOffset);
        }
    }
    // The early returns all lie before save(), so each frame that changes the state gets here.
    saved.restore();
}
