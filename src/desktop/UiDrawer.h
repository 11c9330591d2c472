#pragma once
#include <imgui.h>

#include <memory>
#include <string>
#include <vector>

class GlProgram;

// A stretch of a draw command's triangles that goes to the GPU in one call. `first` and `count`
// are positions in the index buffer; a solid run needs only the vertex colour.
struct UiRun {
    unsigned first = 0;
    unsigned count = 0;
    bool solid = false;
    bool operator==(const UiRun&) const = default;
};

// Cuts `count` indices (whole triangles, `first` of the runs counted from `idx`) into runs of
// solid and textured triangles, in their order. A triangle is solid when all three of its vertices
// sit on the atlas's white pixel: sampling it would give the vertex colour unchanged. A solid run
// of less than `minSolidArea` square units (triangle areas summed) is drawn textured with its
// neighbours: the picture is the same, and a draw call costs more than texturing so few pixels.
std::vector<UiRun> splitSolidRuns(const ImDrawVert* vtx, const ImDrawIdx* idx, unsigned count, ImVec2 whiteUv,
                                  float minSolidArea = 0.f);

// Rewrites in place the indices of every fan of solid triangles of one colour over a convex
// polygon (how ImGui fills rounded panels, buttons and circles) into triangles of the same polygon
// with short edges. The pixels are the same, but a fan's long slivers make a software rasterizer
// shade the blocks of pixels along every edge again.
void rebalanceSolidFans(const ImDrawVert* vtx, ImDrawIdx* idx, unsigned count, ImVec2 whiteUv);

// What the drawer does to one command of the font atlas: its fans rebalanced in `indices` (the
// list's index buffer or a copy of it, drawn in its place), then cut into runs whose `first`
// counts from the start of the list's index buffer. The command's vertex offset applies.
std::vector<UiRun> prepareAtlasCommand(const ImDrawList& list, const ImDrawCmd& cmd, ImVec2 whiteUv,
                                       float minSolidArea, ImDrawIdx* indices);

// Draws ImGui's frames with OpenGL 3.3 core, with the GL state, blending and clipping of ImGui's
// own OpenGL back end, for the same picture at a lower cost on software renderers: triangles of the
// font atlas that only use its white pixel (panels, buttons, frames) go through a program without
// a texture fetch, their fans are rebuilt with short edges, and a frame's vertices are uploaded
// once instead of list by list.
class UiDrawer {
public:
    UiDrawer() = default;
    ~UiDrawer();
    UiDrawer(const UiDrawer&) = delete;
    UiDrawer& operator=(const UiDrawer&) = delete;

    // Compiles the programs and makes the buffers, with the context current; false and `err`
    // when the driver refuses.
    bool init(std::string& err);
    // Draws into the bound framebuffer; the GL state the rest of the frame relies on is kept.
    void render(const ImDrawData* dd);
    // GL draw calls the last render made.
    int drawCalls() const { return drawCalls_; }
    // GL objects go while the context lives; the destructor calls it too.
    void release();

private:
    void setupState(const ImDrawData& dd, int fbWidth, int fbHeight);

    std::unique_ptr<GlProgram> textured_, solid_;
    unsigned vao_ = 0, vbo_ = 0, ebo_ = 0;
    int drawCalls_ = 0;
    // The frame's vertices and indices as drawn, the runs, where each command's runs start and
    // where each list's vertices start (kept between frames to spare the allocations).
    std::vector<ImDrawVert> vertices_;
    std::vector<ImDrawIdx> indices_;
    std::vector<UiRun> runs_;
    std::vector<size_t> runStart_;
    std::vector<unsigned> listVertexBase_;
};
