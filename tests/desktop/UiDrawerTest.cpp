// The screens' drawer: solid triangles of the font atlas go without a texture fetch, and the
// picture stays what ImGui's own OpenGL back end draws.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "backends/imgui_impl_opengl3.h"
#include "desktop/UiDrawer.h"
#include "render/GlUtil.h"
#include "render/Renderer.h"
#include "support/GlTestContext.h"

namespace {

const ImVec2 kWhite(0.25f, 0.75f);

// One triangle per letter, each with its own three vertices, 50 square units large: 'S' all on
// the white pixel, 'T' a glyph's, '1' only its first vertex on white.
void addTriangles(const std::string& kinds, ImVector<ImDrawVert>& vtx, ImVector<ImDrawIdx>& idx) {
    const ImVec2 corners[3] = {{0, 0}, {10, 0}, {0, 10}};
    for (char k : kinds)
        for (int c = 0; c < 3; ++c) {
            const bool white = k == 'S' || (k == '1' && c == 0);
            idx.push_back(static_cast<ImDrawIdx>(vtx.Size));
            vtx.push_back({corners[c], white ? kWhite : ImVec2(0.5f, 0.5f), IM_COL32_WHITE});
        }
}

}  // namespace

TEST(UiRuns, TrianglesOnTheWhitePixelFormSolidRunsInTheirOrder) {
    struct Case {
        const char* kinds;
        float minSolidArea;
        std::vector<UiRun> runs;
    };
    const Case cases[] = {
        {"SSS", 0, {{0, 9, true}}},
        {"TT", 0, {{0, 6, false}}},
        {"STST", 0, {{0, 3, true}, {3, 3, false}, {6, 3, true}, {9, 3, false}}},
        {"S1S", 0, {{0, 3, true}, {3, 3, false}, {6, 3, true}}},
        {"", 0, {}},
        // Too small a solid stretch is drawn with the glyphs around it; a large one is not.
        {"TSST", 101, {{0, 12, false}}},
        {"TSST", 100, {{0, 3, false}, {3, 6, true}, {9, 3, false}}},
        {"SSTS", 75, {{0, 6, true}, {6, 6, false}}},
    };
    for (const Case& c : cases) {
        ImVector<ImDrawVert> vtx;
        ImVector<ImDrawIdx> idx;
        addTriangles(c.kinds, vtx, idx);
        EXPECT_EQ(splitSolidRuns(vtx.Data, idx.Data, static_cast<unsigned>(idx.Size), kWhite, c.minSolidArea),
                  c.runs)
            << c.kinds << " with at least " << c.minSolidArea;
    }
}

TEST(UiRuns, ACommandsRunsReadItsOwnVerticesAndCountFromTheListsStart) {
    ImDrawList list(nullptr);
    addTriangles("TT", list.VtxBuffer, list.IdxBuffer);
    // The command's single solid triangle: vertices 6..8, indices from 0 again, placed after
    // the glyphs' indices. Read without its vertex offset it would land on a glyph.
    ImVector<ImDrawVert> vtx;
    ImVector<ImDrawIdx> idx;
    addTriangles("S", vtx, idx);
    for (const ImDrawVert& v : vtx)
        list.VtxBuffer.push_back(v);
    for (ImDrawIdx i : idx)
        list.IdxBuffer.push_back(i);
    ImDrawCmd cmd;
    cmd.VtxOffset = 6;
    cmd.IdxOffset = 6;
    cmd.ElemCount = 3;
    ImVector<ImDrawIdx> drawn = list.IdxBuffer;
    EXPECT_EQ(prepareAtlasCommand(list, cmd, kWhite, 0.f, drawn.Data), (std::vector<UiRun>{{6, 3, true}}));
}

namespace {

struct FanMesh {
    ImVector<ImDrawVert> vtx;
    ImVector<ImDrawIdx> idx;
    double area() const {
        double sum = 0;
        for (int i = 0; i + 2 < idx.Size; i += 3) {
            const ImVec2 a = vtx[idx[i]].pos, b = vtx[idx[i + 1]].pos, c = vtx[idx[i + 2]].pos;
            sum += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
        }
        return sum;
    }
    // Of the first `count` indices' triangles.
    double edgeLength(int count) const {
        double sum = 0;
        for (int i = 0; i < count; ++i) {
            const ImVec2 a = vtx[idx[i]].pos, b = vtx[idx[i - i % 3 + (i + 1) % 3]].pos;
            sum += std::hypot(a.x - b.x, a.y - b.y);
        }
        return sum;
    }
};

// A regular octagon filled as a fan from its first corner.
FanMesh octagonFan(float radius) {
    FanMesh m;
    for (int k = 0; k < 8; ++k) {
        const float a = static_cast<float>(k) * 0.785398f;
        m.vtx.push_back(
            {ImVec2(50 + radius * std::cos(a), 50 + radius * std::sin(a)), kWhite, IM_COL32(9, 9, 9, 200)});
    }
    for (int k = 1; k + 1 < 8; ++k)
        for (int v : {0, k, k + 1})
            m.idx.push_back(static_cast<ImDrawIdx>(v));
    return m;
}

}  // namespace

TEST(UiRuns, PlainConvexFansAreRetriangulatedOverTheSamePolygonAndNothingElseIs) {
    struct Case {
        const char* what;
        void (*change)(FanMesh&);
        bool rebuilt;
    };
    const Case cases[] = {
        {"a plain octagon", [](FanMesh&) {}, true},
        {"the hub of another colour", [](FanMesh& m) { m.vtx[0].col = IM_COL32(9, 9, 9, 201); }, false},
        {"the hub off the white pixel", [](FanMesh& m) { m.vtx[0].uv = ImVec2(0.5f, 0.5f); }, false},
        {"a corner pushed in", [](FanMesh& m) { m.vtx[4].pos = ImVec2(45, 50); }, false},
        {"a quad", [](FanMesh& m) { m.idx.resize(6); }, false},
    };
    for (const Case& c : cases) {
        FanMesh m = octagonFan(40);
        c.change(m);
        FanMesh drawn = m;
        rebalanceSolidFans(drawn.vtx.Data, drawn.idx.Data, static_cast<unsigned>(drawn.idx.Size), kWhite);
        const bool same = std::equal(m.idx.begin(), m.idx.end(), drawn.idx.begin());
        EXPECT_EQ(!same, c.rebuilt) << c.what;
        EXPECT_NEAR(drawn.area(), m.area(), 1e-3) << c.what;
    }

    // A rounded panel as ImGui fills it (fan, then its soft edge): far shorter edges to rasterize,
    // the same area, and the soft edge untouched.
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::GetIO().DisplaySize = ImVec2(800, 600);
    ImGui::GetIO().Fonts->Build();
    ImGui::NewFrame();
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    dl->AddRectFilled(ImVec2(100, 100), ImVec2(500, 300), IM_COL32(30, 60, 90, 230), 16.f);
    FanMesh panel, drawn;
    panel.vtx = drawn.vtx = dl->VtxBuffer;
    panel.idx = drawn.idx = dl->IdxBuffer;
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    ImGui::EndFrame();
    ImGui::DestroyContext();
    for (ImDrawVert& v : panel.vtx)
        v.uv = v.uv.x == white.x && v.uv.y == white.y ? kWhite : v.uv;
    drawn.vtx = panel.vtx;
    rebalanceSolidFans(drawn.vtx.Data, drawn.idx.Data, static_cast<unsigned>(drawn.idx.Size), kWhite);
    const int fill = (panel.vtx.Size / 2 - 2) * 3;
    EXPECT_NEAR(drawn.area(), panel.area(), 0.5);
    EXPECT_LT(drawn.edgeLength(fill), panel.edgeLength(fill) / 3);
    EXPECT_TRUE(std::equal(panel.idx.begin() + fill, panel.idx.end(), drawn.idx.begin() + fill));
}

namespace {

// A frame of the kind the game draws: rounded panels with text, buttons, a frame and a picture.
void buildFrame(ImTextureID picture) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(10, 10));
    ImGui::SetNextWindowSize(ImVec2(250, 220));
    ImGui::Begin("Raft", nullptr, ImGuiWindowFlags_NoSavedSettings);
    ImGui::Text("Planks 12  Rope 3");
    ImGui::Button("Craft", ImVec2(100, 30));
    ImGui::SameLine();
    ImGui::Button("Close");
    ImGui::Image(picture, ImVec2(64, 48));
    ImGui::Separator();
    ImGui::TextWrapped("A long line of text that wraps over the panel, between buttons.");
    ImGui::Button("Build", ImVec2(-1, 0));
    ImGui::End();
    ImDrawList* bg = ImGui::GetBackgroundDrawList();
    bg->AddRectFilled(ImVec2(270, 20), ImVec2(390, 140), IM_COL32(200, 120, 40, 160), 12.f);
    bg->AddText(ImVec2(280, 60), IM_COL32(20, 20, 90, 255), "Gold 25");
    bg->AddCircleFilled(ImVec2(330, 200), 30.f, IM_COL32(40, 160, 200, 200));
    ImGui::Render();
}

Image drawInto(GlTarget& target, const ImDrawData* dd, UiDrawer* drawer) {
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    glViewport(0, 0, target.width, target.height);
    glClearColor(0.2f, 0.4f, 0.6f, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (drawer)
        drawer->render(dd);
    else
        ImGui_ImplOpenGL3_RenderDrawData(const_cast<ImDrawData*>(dd));
    Image img;
    EXPECT_TRUE(Renderer::readPixels(target.fbo, target.width, target.height, img));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return img;
}

}  // namespace

TEST(UiDrawer, DrawsTheToolkitsPictureWithSolidAndTextSplitAndKeepsTheGlState) {
    std::string why;
    if (!GlTestContext::get(why)) GTEST_SKIP() << why;
    constexpr int kW = 400, kH = 260;
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(kW, kH);
    // Rounded like the game's panels and buttons: their fills are the fans the drawer rebuilds.
    ImGui::GetStyle().WindowRounding = 14.f;
    ImGui::GetStyle().FrameRounding = 8.f;
    ASSERT_TRUE(ImGui_ImplOpenGL3_Init("#version 330 core"));
    ImGui_ImplOpenGL3_NewFrame();  // makes the font atlas texture

    GLuint picture = 0;
    glGenTextures(1, &picture);
    glBindTexture(GL_TEXTURE_2D, picture);
    std::vector<unsigned char> checker;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool on = (x + y) % 2 == 0;
            checker.insert(checker.end(), {static_cast<unsigned char>(on ? 250 : 30), 90,
                                           static_cast<unsigned char>(on ? 20 : 220), 255});
        }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, checker.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);

    // Two frames: windows find their size and layout in the first.
    buildFrame(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(picture)));
    ImGui_ImplOpenGL3_NewFrame();
    buildFrame(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(picture)));
    const ImDrawData* dd = ImGui::GetDrawData();
    ASSERT_TRUE(dd && dd->Valid);

    UiDrawer drawer;
    ASSERT_TRUE(drawer.init(why)) << why;
    GlTarget a, b;
    ASSERT_TRUE(a.ensure(kW, kH, 0) && b.ensure(kW, kH, 0));
    const Image want = drawInto(a, dd, nullptr);

    // State of the world's pass that the drawer must leave as it found it.
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glBlendFunc(GL_ONE, GL_ZERO);
    GLuint program = 0;
    {
        GlProgram p;
        ASSERT_TRUE(p.build("probe", "#version 330 core\nvoid main() { gl_Position = vec4(0); }\n",
                            "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1); }\n", why))
            << why;
        p.use();
        program = p.id();
        const Image got = drawInto(b, dd, &drawer);
        GLint nowProgram = 0, src = 0, dst = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &nowProgram);
        glGetIntegerv(GL_BLEND_SRC_RGB, &src);
        glGetIntegerv(GL_BLEND_DST_RGB, &dst);
        EXPECT_EQ(static_cast<GLuint>(nowProgram), program);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
        EXPECT_EQ(src, GL_ONE);
        EXPECT_EQ(dst, GL_ZERO);
        glUseProgram(0);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);

        ASSERT_EQ(got.rgba.size(), want.rgba.size());
        int worst = 0;
        size_t painted = 0;
        for (size_t i = 0; i < want.rgba.size(); ++i) {
            worst = std::max(worst, std::abs(int(want.rgba[i]) - int(got.rgba[i])));
            if (i % 4 == 0 && std::abs(int(want.rgba[i]) - 51) > 8) ++painted;
        }
        EXPECT_LE(worst, 2) << "largest difference of a colour channel";
        // The comparison means something only where the frame drew a good part of the picture.
        EXPECT_GT(painted, static_cast<size_t>(kW * kH / 4));
    }

    // Panels and text alternate within the atlas's commands: more calls than commands.
    int commands = 0;
    for (int n = 0; n < dd->CmdListsCount; ++n)
        commands += dd->CmdLists[n]->CmdBuffer.Size;
    EXPECT_GT(drawer.drawCalls(), commands);

    drawer.release();
    glDeleteTextures(1, &picture);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
