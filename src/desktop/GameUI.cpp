#include "desktop/GameUI.h"

#include <GL/glew.h>
#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <cmath>
#include <map>

#include "desktop/DrawnTexts.h"
#include "desktop/GameFonts.h"
#include "desktop/GameScreenDrawing.h"
#include "desktop/Theme.h"
#include "desktop/Widgets.h"
#include "engine/Engine.h"
#include "screens/UIGamePlayMain.h"

namespace gameui {

namespace {

float gStyleScale = -1.f;

struct CachedTexture {
    std::shared_ptr<const Image> image;
    GLuint id = 0;
    int unusedFrames = 0;
};
std::map<const Image*, CachedTexture> gTextures;
std::vector<ScreenRect> gPanelsThis, gPanelsLast;
// A full-screen layer of a modal window was drawn this frame / the last one.
bool gModalThis = false, gModalLast = false;

}  // namespace

bool init(std::string* error) {
    if (!gamefonts::findFont(error)) return false;
    // Controllers move between the buttons of the menus (the pad's own stick plays the game).
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
    return true;
}

void beforeFrame(Engine& e, int screenW, int screenH) {
    UIGamePlayMain* ui = UIGamePlayMain::Singleton;
    const Vec2 ref = ui ? ui->CanvasScalerForCanvas1.referenceResolution : Vec2(800.f, 600.f);
    theme::setCanvas(static_cast<float>(screenW), static_cast<float>(screenH), ref.x, ref.y);
    gamefonts::rebuildIfNeeded(theme::scale());
    if (std::fabs(theme::scale() - gStyleScale) > 1e-4f) {
        gStyleScale = theme::scale();
        theme::applyStyle();
    }
    // The lowest quality level is for software renderers, where the soft edge ImGui feathers
    // around every filled shape triples its triangles; the panels' rims still draw smooth.
    ImGui::GetStyle().AntiAliasedFill = e.render.qualityLevel > 0;
}

void draw(Engine& e) {
    UIGamePlayMain* ui = UIGamePlayMain::Singleton;
    drawn::beginFrame();
    if (!ui) return;
    widgets::beginFrame();
    theme::beginScreens();
    // An open list takes the click outside it and its Esc before the screens see them.
    widgets::beforeScreens();
    gPanelsLast.swap(gPanelsThis);
    gPanelsThis.clear();
    gModalLast = gModalThis;
    gModalThis = false;
    // Back to front: each layer's windows are raised as they are drawn, so this order is also
    // the order in which they cover each other and take clicks.
    drawDamageFlash(e, *ui);                // under everything
    if (ui->hud.Hud.active) drawLabels(e);  // under the HUD controls and every window
    if (ui->hud.Hud.active) drawHud(e, *ui);
    drawInventoryScreens(e);
    drawMenus(e, *ui);
    // Shop, daily reward, sleeping and the revoke offer open over the menus too.
    drawGameWindows(e, *ui);
    drawMultiplayerWindows(e, *ui);
    drawLoadingScreen(e, *ui);
    drawMessages(e, *ui);  // the notification and the warning line: always readable
    widgets::afterScreens();
    collectTextures();
}

void afterBackendFrame(float displayW, float displayH, const ImVec2* pointer) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(displayW, displayH);
    io.DisplayFramebufferScale = ImVec2(1.f, 1.f);
    if (pointer && (io.MousePos.x > -FLT_MAX * 0.5f || pointer->x <= -FLT_MAX * 0.5f)) io.MousePos = *pointer;
    // The keyboard walks the menus and the windows that stop the game; in play the keys are the
    // game's (a focused button must not take the jump's Space).
    const UIGamePlayMain* ui = UIGamePlayMain::Singleton;
    const bool menus = ui && (ui->menus.Overlay_Menu.active || !ui->menus.gameStared || gModalLast ||
                              ui->menus.ControlsWindow.active);
    if (menus)
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    else
        io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableKeyboard;
    if (!menus || io.WantTextInput) return;
    // Return presses the focused control, as Space and the pad's A do.
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    if (keys[SDL_SCANCODE_RETURN] || keys[SDL_SCANCODE_KP_ENTER]) io.NavInputs[ImGuiNavInput_Activate] = 1.f;
    // Tab and Shift+Tab step through the controls like the arrows (the toolkit's own Tab only
    // visits text fields).
    if (keys[SDL_SCANCODE_TAB]) {
        const bool back = keys[SDL_SCANCODE_LSHIFT] || keys[SDL_SCANCODE_RSHIFT];
        io.NavInputs[back ? ImGuiNavInput_KeyUp_ : ImGuiNavInput_KeyDown_] = 1.f;
        io.KeysDown[SDL_SCANCODE_TAB] = false;
    }
}

void shutdown() {
    freeTextures();
}

bool overInterface(float x, float y) {
    if (!ImGui::GetCurrentContext()) return false;
    for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
        if (!w->WasActive || w->Hidden || w->ParentWindow || (w->Flags & ImGuiWindowFlags_NoInputs)) continue;
        if (x >= w->Pos.x && x < w->Pos.x + w->Size.x && y >= w->Pos.y && y < w->Pos.y + w->Size.y)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------

void pressMenu(ButtonType t, const std::string& data) {
    DefaultButtonHandler h;
    h.BtnType = t;
    h.DataStr = data;
    h.OnClicked();
}

const char* outsideText(const std::string& s) {
    gamefonts::noteText(s);
    return s.c_str();
}

void dimScreen(const char* id, float alpha) {
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(size);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin(id, nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoNav |
                     ImGuiWindowFlags_NoFocusOnAppearing);
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(0, 0), size, theme::col(0.01f, 0.04f, 0.08f, alpha));
    gModalThis = true;
    ImGui::End();
    ImGui::PopStyleVar();
}

ImTextureID textureFor(const UIRawImage& img) {
    if (!img.texture || img.texture->width <= 0 || img.texture->height <= 0) return nullptr;
    CachedTexture& t = gTextures[img.texture.get()];
    t.unusedFrames = 0;
    if (!t.id) {
        t.image = img.texture;
        glGenTextures(1, &t.id);
        glBindTexture(GL_TEXTURE_2D, t.id);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.texture->width, img.texture->height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, img.texture->rgba.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(t.id));
}

void collectTextures() {
    // A picture no screen showed for a few seconds goes; the map list shows it again when needed.
    for (auto it = gTextures.begin(); it != gTextures.end();) {
        if (++it->second.unusedFrames > 300) {
            if (it->second.id) glDeleteTextures(1, &it->second.id);
            it = gTextures.erase(it);
        } else {
            ++it;
        }
    }
}

void freeTextures() {
    for (auto& [key, t] : gTextures)
        if (t.id) glDeleteTextures(1, &t.id);
    gTextures.clear();
}

}  // namespace gameui

void noteHudPanel(const ScreenRect& r) {
    gameui::gPanelsThis.push_back(r);
}

const std::vector<ScreenRect>& hudPanelsThisFrame() {
    return gameui::gPanelsThis;
}

const std::vector<ScreenRect>& hudPanelsLastFrame() {
    return gameui::gPanelsLast;
}
