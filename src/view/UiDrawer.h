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

// The runs of one command of `list`, its vertex and index offsets applied; `first` counts from
// the start of the list's index buffer.
std::vector<UiRun> splitSolidRuns(const ImDrawList& list, const ImDrawCmd& cmd, ImVec2 whiteUv,
                                  float minSolidArea = 0.f);

// Draws ImGui's frames with OpenGL 3.3 core, with the GL state, blending and clipping of ImGui's
// own OpenGL back end, but triangles of the font atlas that only use its white pixel (panels,
// buttons, frames) go through a program without a texture fetch: software renderers spend most of
// a frame's interface time sampling the atlas for those large, plain areas.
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
};
