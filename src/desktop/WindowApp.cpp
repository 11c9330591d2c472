#include "desktop/WindowApp.h"

#include <GL/glew.h>
#include <SDL.h>
#include <imgui.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/AudioBackend.h"
#include "backends/imgui_impl_opengl3.h"
#include "backends/imgui_impl_sdl.h"
#include "content/IconArt.h"
#include "desktop/DesktopInput.h"
#include "desktop/DrawnTexts.h"
#include "desktop/GameUI.h"
#include "desktop/UiDrawer.h"
#include "desktop/Widgets.h"
#include "desktop/WindowGeometry.h"
#include "engine/DesktopHostBridge.h"
#include "engine/Engine.h"
#include "engine/Json.h"
#include "engine/Tr.h"
#include "persistence/MapSystem.h"
#include "render/Renderer.h"
#include "screens/OptionsWindow.h"
#include "screens/UIGamePlayMain.h"
#include "session/GameSession.h"
#include "session/Script.h"

namespace {

// Without a working swap interval the loop sleeps to this rate instead of spinning.
constexpr double kCappedFrameRate = 60.0;
// Longest frame handed to the game; a stall (window dragged, debugger) must not fling objects.
constexpr float kMaxFrameTime = 0.25f;
// The game's name on the window's title bar, in the shown language.
const char* const kTitle = N_("漂流木 Driftwood");
// The desktop entry's id: docks tie the window to its launcher through the window's class.
const char* const kDesktopId = "org.driftwood.Driftwood";

bool writePng(const std::string& path, Image& img, std::string& err) {
    // The picture is what the player sees: opaque, whatever translucent things left in alpha.
    for (size_t i = 3; i < img.rgba.size(); i += 4)
        img.rgba[i] = 255;
    if (!stbi_write_png(path.c_str(), img.width, img.height, 4, img.rgba.data(), img.width * 4)) {
        err = "cannot write " + path;
        return false;
    }
    return true;
}

class WindowApp {
public:
    WindowApp(const LaunchOptions& opt, const std::string& script) : opt_(opt), scriptText_(script) {}
    ~WindowApp() { shutdown(); }
    int run();

private:
    bool openWindow(int& status);
    bool startImGui(std::string& err);
    void setWindowIcon();
    void handleEvents();
    // The player closed the window: the map is saved before the loop ends.
    void quitByPlayer();
    // The window lost the focus or was minimised.
    void openMenuWhileAway();
    // A window event as the desktop would send it (the `window-event` script command).
    std::string pushWindowEvent(const std::string& name);
    void drawFrame();
    void buildUi();
    // The options of the window (full screen, vsync, size, place) as the preferences hold them.
    void startDisplay();
    void followDisplayPrefs();
    void setFullscreen(bool on);
    void setSwapInterval(bool vsync);
    // The drawable's real size.
    void measureWindow();
    // The player moved or resized the window: kept for the next start.
    void windowChanged(const SDL_WindowEvent& ev);
    void followLanguage();
    std::string writeWidgetRects(const std::string& path);
    bool screenshot(const std::string& path, std::string& err);
    void registerCommands();
    std::string measure(int frames, std::string& out);
    void shutdown();

    LaunchOptions opt_;
    std::string scriptText_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;
    bool sdlUp_ = false;
    bool imguiContext_ = false;
    bool imguiUp_ = false;
    bool vsync_ = false;
    bool quit_ = false;
    bool fullscreen_ = false;
    bool vsyncWanted_ = true;
    bool fullscreenPref_ = false;           // the stored choice last followed
    OptionsWindow::WindowSize windowSize_;  // the windowed size last applied or reported
    bool windowReported_ = false;           // the window told of a new size this frame
    OptionsWindow::WindowPosition position_ = OptionsWindow::WindowPosition::Centred;
    int drawW_ = 0, drawH_ = 0;
    std::string shownTitle_;
    std::unique_ptr<GameSession> session_;
    std::unique_ptr<Renderer> renderer_;
    AudioBackend audio_;  // silent (one log line) where the machine has no sound output
    DesktopInput input_;  // keys, mouse, pads and touches for the game
    UiDrawer uiDrawer_;   // the screens, cheaper than the toolkit's own drawer on software GL
    int uiDrawCalls_ = 0;
    double fps_ = 0;
};

WindowApp* gApp = nullptr;

void sayThereIsNoDisplay(const LaunchOptions& opt, const char* why) {
    reportStartFailure(opt, std::string("no display to open a window on (") + why +
                                ").\nTo play without a window, run a script headless:\n"
                                "  driftwood --headless --data-dir DIR --script FILE");
}

bool WindowApp::openWindow(int& status) {
    // The user's own choice in the environment wins.
    setenv("SDL_VIDEO_X11_WMCLASS", kDesktopId, 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", kDesktopId, 0);
    SDL_SetHint("SDL_VIDEO_X11_WMCLASS", std::getenv("SDL_VIDEO_X11_WMCLASS"));
    SDL_SetHint("SDL_VIDEO_WAYLAND_WMCLASS", std::getenv("SDL_VIDEO_WAYLAND_WMCLASS"));
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        sayThereIsNoDisplay(opt_, SDL_GetError());
        status = 3;
        return false;
    }
    sdlUp_ = true;
    // SDL's offscreen and dummy drivers "work" without any display: the game would run unseen at
    // full speed. A window nobody can see is no window.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver == "offscreen" || driver == "dummy") {
        // Chosen on purpose, so no message box either: it would show where nothing else does.
        std::fprintf(stderr,
                     "driftwood: no display to open a window on (SDL's video driver '%s' shows nothing).\n"
                     "To play without a window, run a script headless:\n"
                     "  driftwood --headless --data-dir DIR --script FILE\n",
                     driver.c_str());
        status = 3;
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    // Hidden until the preferences (read with the game) have said how large and where: the window
    // appears once, as it will stay.
    const Uint32 flags =
        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    const OptionsWindow::WindowSize least = OptionsWindow::kMinWindowSize;
    window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               std::max(opt_.width, least.w), std::max(opt_.height, least.h), flags);
    if (!window_) {
        reportStartFailure(opt_, std::string("cannot open a window (") + SDL_GetError() +
                                     ").\nTo play without a window, run a script headless:\n"
                                     "  driftwood --headless --data-dir DIR --script FILE");
        status = 3;
        return false;
    }
    setWindowIcon();
    // The screens are laid out for this size at the least.
    SDL_SetWindowMinimumSize(window_, least.w, least.h);
    gl_ = SDL_GL_CreateContext(window_);
    if (!gl_) {
        reportStartFailure(
            opt_, std::string("this machine offers no OpenGL 3.3 core context (") + SDL_GetError() + ")");
        status = 1;
        return false;
    }
    SDL_GL_MakeCurrent(window_, gl_);
    glewExperimental = GL_TRUE;
    const GLenum ge = glewInit();
    // GLEW built for GLX says "no GLX display" under EGL, yet the functions load all the same.
    if (ge != GLEW_OK && !(glGenVertexArrays && glBlitFramebuffer)) {
        reportStartFailure(opt_, std::string("cannot load OpenGL functions (") +
                                     reinterpret_cast<const char*>(glewGetErrorString(ge)) + ")");
        status = 1;
        return false;
    }
    while (glGetError() != GL_NO_ERROR) {
    }
    keepGlDriverLoaded();
    // Until the preferences say otherwise.
    SDL_GL_SetSwapInterval(0);
    vsync_ = false;
    SDL_GL_GetDrawableSize(window_, &drawW_, &drawH_);
    return true;
}

void WindowApp::setSwapInterval(bool vsync) {
    vsyncWanted_ = vsync;
    // A scripted run goes as fast as it can; play waits for the display when the player wants
    // it. A refused swap interval is no reason to stop: adaptive first, then plain vsync, else a
    // capped loop.
    vsync_ = false;
    if (vsync && scriptText_.empty() && (SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0)) {
        vsync_ = true;
        return;
    }
    SDL_GL_SetSwapInterval(0);
}

void WindowApp::setFullscreen(bool on) {
    // The desktop's own size, no mode change. A refusal (or a display server that ignores the
    // request) leaves the window as it is; the frame follows whatever size it really has.
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        session_->engine().log.warning(std::string("full screen refused: ") + SDL_GetError());
        return;
    }
    fullscreen_ = on;
}

void WindowApp::startDisplay() {
    using WP = OptionsWindow::WindowPosition;
    windowSize_ = opt_.sizeGiven
                      ? OptionsWindow::WindowSize{std::max(opt_.width, OptionsWindow::kMinWindowSize.w),
                                                  std::max(opt_.height, OptionsWindow::kMinWindowSize.h)}
                      : OptionsWindow::GetWindowSize();
    SDL_SetWindowSize(window_, windowSize_.w, windowSize_.h);
    position_ = OptionsWindow::GetWindowPosition();
    const Prefs& prefs = session_->engine().prefs;
    bool placed = false;
    if (position_ == WP::Remembered && prefs.hasKey(OptionsWindow::kWindowXKey)) {
        // Only where a display still shows the window's top left corner (a screen may have gone).
        const int x = prefs.getInt(OptionsWindow::kWindowXKey), y = prefs.getInt(OptionsWindow::kWindowYKey);
        for (int i = 0; i < SDL_GetNumVideoDisplays() && !placed; ++i) {
            SDL_Rect b;
            if (SDL_GetDisplayBounds(i, &b) == 0 && x >= b.x && y >= b.y && x < b.x + b.w - 64 &&
                y < b.y + b.h - 64) {
                SDL_SetWindowPosition(window_, x, y);
                placed = true;
            }
        }
    }
    if (!placed) SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    setSwapInterval(OptionsWindow::GetVsync());
    SDL_ShowWindow(window_);
    // A game just started is what the player wants to play: it takes the keyboard (a display
    // without a window manager gives it to nobody).
    SDL_RaiseWindow(window_);
    SDL_SetWindowInputFocus(window_);
    fullscreenPref_ = OptionsWindow::GetFullscreen();
    if (opt_.fullscreen || fullscreenPref_) setFullscreen(true);
    followLanguage();
}

void WindowApp::followDisplayPrefs() {
    using WP = OptionsWindow::WindowPosition;
    UIGamePlayMain* ui = UIGamePlayMain::Singleton;
    bool changed = false;
    // The options' box (F11 changes the window and the box together).
    if (const bool full = OptionsWindow::GetFullscreen(); full != fullscreenPref_) {
        fullscreenPref_ = full;
        setFullscreen(full);
        changed = true;
    }
    if (OptionsWindow::GetVsync() != vsyncWanted_) {
        setSwapInterval(!vsyncWanted_);
        changed = true;
    }
    // A size picked in the options (the player's own dragging is stored as it happens). In full
    // screen it is the size the window returns to.
    if (ui && ui->options.RequestedWindowSize) {
        const OptionsWindow::WindowSize want = *ui->options.RequestedWindowSize;
        ui->options.RequestedWindowSize.reset();
        windowSize_ = want;
        SDL_SetWindowSize(window_, want.w, want.h);
        if (position_ == WP::Centred && !fullscreen_)
            SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        changed = true;
    }
    if (const WP where = OptionsWindow::GetWindowPosition(); where != position_) {
        position_ = where;
        if (where == WP::Centred && !fullscreen_)
            SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        changed = true;
    }
    if (ui && ui->options.OptionsWin.active) {
        // The size list offers what fits the desktop the window is on.
        SDL_DisplayMode m;
        if (SDL_GetDesktopDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(window_)), &m) == 0) {
            const Vec2 desk(static_cast<float>(m.w), static_cast<float>(m.h));
            if (desk.x != ui->options.DesktopSize.x || desk.y != ui->options.DesktopSize.y) {
                ui->options.DesktopSize = desk;
                changed = true;
            }
        }
        if (!(ui->options.CurrentWindowSize == windowSize_)) {
            ui->options.CurrentWindowSize = windowSize_;
            changed = true;
        }
        if (changed || windowReported_) ui->options.RefreshDisplayRows();
    }
    windowReported_ = false;
}

void WindowApp::windowChanged(const SDL_WindowEvent& ev) {
    // Full screen's own size and place are not the window's.
    if (fullscreen_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN)) return;
    if (ev.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        // SDL reports what it believes: leaving a full screen that no window manager granted, it
        // still believes in the screen's size. The window's own size is what is kept.
        OptionsWindow::WindowSize now{ev.data1, ev.data2};
        if (WindowRect r; realWindowRect(window_, r)) now = {r.w, r.h};
        if (now == windowSize_) return;
        windowSize_ = now;
        OptionsWindow::StoreWindowSize(now);
        windowReported_ = true;
    } else if (ev.event == SDL_WINDOWEVENT_MOVED) {
        WindowRect r{ev.data1, ev.data2, 0, 0};
        realWindowRect(window_, r);
        OptionsWindow::StoreWindowPlace(r.x, r.y);
    }
}

void WindowApp::measureWindow() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    // X11 draws into the window itself, pixel for pixel.
    if (WindowRect r; realWindowRect(window_, r)) {
        w = r.w;
        h = r.h;
    }
    drawW_ = std::max(w, 1);
    drawH_ = std::max(h, 1);
}

void WindowApp::followLanguage() {
    const char* title = tr(kTitle);
    if (shownTitle_ == title) return;
    shownTitle_ = title;
    SDL_SetWindowTitle(window_, title);
}

std::string WindowApp::writeWidgetRects(const std::string& path) {
    Json out = widgets::lastFrameJson();
    Json win = Json::object();
    win.set("id", static_cast<int64_t>(nativeWindowId(window_)));
    WindowRect r;
    if (!realWindowRect(window_, r)) {
        SDL_GetWindowPosition(window_, &r.x, &r.y);
        r.w = drawW_;
        r.h = drawH_;
    }
    win.set("x", r.x);
    win.set("y", r.y);
    win.set("width", drawW_);
    win.set("height", drawH_);
    win.set("fullscreen", fullscreen_);
    out.set("window", std::move(win));
    // What the window's input says now: where the pointer is, which buttons and keys are held
    // (SDL scancodes), for a tool that waits for its events to have arrived.
    int mx = 0, my = 0;
    const Uint32 buttons = SDL_GetMouseState(&mx, &my);
    Json pointer = Json::object();
    pointer.set("x", mx);
    pointer.set("y", my);
    pointer.set("buttons", static_cast<int>(buttons));
    out.set("pointer", std::move(pointer));
    int n = 0;
    const Uint8* keys = SDL_GetKeyboardState(&n);
    Json held = Json::array();
    for (int k = 0; k < n; ++k)
        if (keys[k]) held.push(k);
    out.set("keys", std::move(held));
    const std::string tmp = path + ".part";
    {
        std::ofstream f(tmp, std::ios::binary);
        if (!f) return "ui-rects: cannot write " + path;
        f << out.dump(1) << "\n";
        if (!f) return "ui-rects: cannot write " + path;
    }
    // Whole or not at all, for a reader that waits for the file.
    if (std::rename(tmp.c_str(), path.c_str()) != 0) return "ui-rects: cannot write " + path;
    return "";
}

void WindowApp::setWindowIcon() {
    // The same art as the installed icon, drawn at the size title bars and task bars use.
    constexpr int kSize = 64;
    std::vector<uint8_t> px = drawGameIcon(kSize);
    if (SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), kSize, kSize, 32, kSize * 4,
                                                               SDL_PIXELFORMAT_RGBA32)) {
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
    }
}

bool WindowApp::startImGui(std::string& err) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    imguiContext_ = true;
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // the game keeps no window layout files
    // The screens' Chinese font (a clear error naming the font package when it is missing) and
    // the controller navigation.
    if (!gameui::init(&err)) return false;
    ImGui::StyleColorsDark();
    ImGui::GetStyle().WindowBorderSize = 0.f;
    if (!ImGui_ImplSDL2_InitForOpenGL(window_, gl_) || !ImGui_ImplOpenGL3_Init("#version 330 core")) {
        err = "cannot start the interface toolkit";
        return false;
    }
    if (!uiDrawer_.init(err)) return false;
    imguiUp_ = true;
    return true;
}

void WindowApp::quitByPlayer() {
    if (!quit_ && MapSystem::Singleton) MapSystem::Singleton->OnApplicationQuit();
    quit_ = true;
}

void WindowApp::openMenuWhileAway() {
    // Only over a map in play with the menu closed; the revival offer waits for its answer.
    const UIGamePlayMain* ui = UIGamePlayMain::Singleton;
    if (!ui || !ui->menus.gameStared || !ui->menus.IsGameMenuMode || ui->RevokeDeathWindow.active) return;
    if (!MapSystem::bMapReady) return;
    // The button Esc presses.
    DefaultButtonHandler h;
    h.BtnType = ButtonType::Pause;
    h.OnClicked();
}

void WindowApp::handleEvents() {
    SDL_Event ev;
    Engine& e = session_->engine();
    input_.beginFrame();
    while (SDL_PollEvent(&ev)) {
        if (imguiUp_) ImGui_ImplSDL2_ProcessEvent(&ev);
        if (imguiUp_) input_.handle(ev, window_, e);
        switch (ev.type) {
            case SDL_QUIT:
                quitByPlayer();
                break;
            case SDL_WINDOWEVENT:
                if (ev.window.windowID != SDL_GetWindowID(window_)) break;
                // Closing the window is the desktop's quit, minimising it the app going to the
                // background: both save the map, as on a phone.
                if (ev.window.event == SDL_WINDOWEVENT_CLOSE) quitByPlayer();
                // Nobody plays a game they cannot see: the game menu opens (and saves).
                if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                    ev.window.event == SDL_WINDOWEVENT_MINIMIZED)
                    openMenuWhileAway();
                if (ev.window.event == SDL_WINDOWEVENT_MINIMIZED && MapSystem::Singleton)
                    MapSystem::Singleton->OnApplicationPause(true);
                if (ev.window.event == SDL_WINDOWEVENT_RESTORED && MapSystem::Singleton)
                    MapSystem::Singleton->OnApplicationPause(false);
                windowChanged(ev.window);
                break;
            case SDL_KEYDOWN:
                // Full screen on and off, and the choice kept for the next start.
                if (ev.key.keysym.scancode == SDL_SCANCODE_F11 && !ev.key.repeat) {
                    const bool on = !fullscreen_;
                    setFullscreen(on);
                    if (UIGamePlayMain* ui = UIGamePlayMain::Singleton)
                        ui->options.Options_OnFullscreenChanged(on);
                    fullscreenPref_ = OptionsWindow::GetFullscreen();
                }
                break;
            default:
                break;
        }
    }
    input_.endEvents(window_);
    followDisplayPrefs();
    followLanguage();
    // The frame is laid out, projected and drawn for the size the window really has.
    measureWindow();
    e.render.screenWidth = drawW_;
    e.render.screenHeight = drawH_;
}

void WindowApp::buildUi() {
    gameui::beforeFrame(session_->engine(), drawW_, drawH_);  // fonts at the interface scale, keys
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // The pointer as the window's own events report it. The back end asks the screen and takes
    // away where SDL believes the window is: wrong after a full-screen request nobody carried out,
    // and frozen while a held button captures the pointer on X11 (a dragged slider stood still).
    int mx = 0, my = 0;
    SDL_GetMouseState(&mx, &my);
    const bool ours =
        SDL_GetMouseFocus() == window_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_MOUSE_CAPTURE);
    // While the pointer looks around it is nowhere on the screens: nothing stays lit under it.
    const ImVec2 pointer = SDL_GetRelativeMouseMode()
                               ? ImVec2(-FLT_MAX, -FLT_MAX)
                               : ImVec2(static_cast<float>(mx), static_cast<float>(my));
    gameui::afterBackendFrame(static_cast<float>(drawW_), static_cast<float>(drawH_),
                              ours ? &pointer : nullptr);
    ImGui::NewFrame();
    gameui::draw(session_->engine());  // the game's screens (title, menus, HUD, windows)
    if (opt_.dev) {
        ImGui::SetNextWindowPos(ImVec2(8, static_cast<float>(drawH_) - 34.f));
        ImGui::SetNextWindowBgAlpha(0.35f);
        ImGui::Begin("##dev", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                         ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
        const Renderer::Stats& s = renderer_->stats();
        ImGui::Text("%.0f fps  %d + %d draw calls  %d triangles  quality %d", fps_, s.drawCalls, uiDrawCalls_,
                    s.triangles, session_->engine().render.qualityLevel);
        ImGui::End();
    }
    ImGui::Render();
}

void WindowApp::drawFrame() {
    Engine& e = session_->engine();
    if (Camera* cam = e.mainCamera.get(); cam && cam->isActiveAndEnabled()) {
        renderer_->render(*cam, drawW_, drawH_, 0, true);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, drawW_, drawH_);
        glClearColor(0.02f, 0.05f, 0.09f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    buildUi();
    ImDrawData* dd = ImGui::GetDrawData();
    uiDrawer_.render(dd);
    uiDrawCalls_ = uiDrawer_.drawCalls();
}

bool WindowApp::screenshot(const std::string& path, std::string& err) {
    Engine& e = session_->engine();
    Camera* cam = e.mainCamera.get();
    if (!cam) {
        err = "there is no main camera";
        return false;
    }
    GlTarget shot;
    if (!shot.ensure(drawW_, drawH_, 0)) {
        err = "cannot make an off-screen picture of " + std::to_string(drawW_) + "x" + std::to_string(drawH_);
        return false;
    }
    // What the window shows: the world at the quality's scale, then the interface over it.
    renderer_->render(*cam, drawW_, drawH_, shot.fbo, true);
    glBindFramebuffer(GL_FRAMEBUFFER, shot.fbo);
    if (ImDrawData* dd = ImGui::GetDrawData(); dd && dd->Valid) uiDrawer_.render(dd);
    Image img;
    const bool ok = Renderer::readPixels(shot.fbo, drawW_, drawH_, img);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) {
        err = "reading the picture back failed";
        return false;
    }
    return writePng(path, img, err);
}

std::string WindowApp::pushWindowEvent(const std::string& name) {
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.windowID = SDL_GetWindowID(window_);
    if (name == "focus-lost")
        ev.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    else if (name == "minimized")
        ev.window.event = SDL_WINDOWEVENT_MINIMIZED;
    else if (name == "restored")
        ev.window.event = SDL_WINDOWEVENT_RESTORED;
    else
        return "window-event: focus-lost, minimized or restored, not '" + name + "'";
    // Handled with the next frame's events, as the desktop's own would be.
    if (SDL_PushEvent(&ev) < 0) return std::string("window-event: ") + SDL_GetError();
    return "";
}

std::string WindowApp::measure(int frames, std::string& out) {
    // Real frames as fast as the machine draws them, the game stepping by the real frame time.
    SDL_GL_SetSwapInterval(0);
    auto last = std::chrono::steady_clock::now();
    const auto start = last;
    int mostDrawCalls = 0;
    for (int i = 0; i < frames && !quit_; ++i) {
        handleEvents();
        const auto now = std::chrono::steady_clock::now();
        const float dt = std::min(std::chrono::duration<float>(now - last).count(), kMaxFrameTime);
        last = now;
        session_->frame(i == 0 ? 1.f / 60.f : dt);
        audio_.update();
        drawFrame();
        SDL_GL_SwapWindow(window_);
        mostDrawCalls = std::max(mostDrawCalls, renderer_->stats().drawCalls + uiDrawCalls_);
    }
    glFinish();
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const Renderer::Stats& s = renderer_->stats();
    char buf[512];
    std::snprintf(
        buf, sizeof buf,
        "{\"frames\":%d,\"seconds\":%.3f,\"fps\":%.1f,\"width\":%d,\"height\":%d,\"quality\":%d,"
        "\"drawCalls\":%d,\"uiDrawCalls\":%d,\"staticDrawCalls\":%d,\"shadowDrawCalls\":%d,"
        "\"staticBatches\":%d,\"farBlocks\":%d,\"objects\":%d,\"triangles\":%d,\"mostDrawCalls\":%d}\n",
        frames, secs, secs > 0 ? frames / secs : 0.0, drawW_, drawH_, session_->engine().render.qualityLevel,
        s.drawCalls, uiDrawCalls_, s.staticDrawCalls, s.shadowDrawCalls, s.staticBatches, s.farBlocks,
        s.objects, s.triangles, mostDrawCalls);
    out += buf;
    return "";
}

void WindowApp::registerCommands() {
    ScriptRegistry& r = ScriptRegistry::instance();
    // Only a window can draw, so these exist only here.
    r.add({"measure-render", 1, 1, "FRAMES",
           [](ScriptContext& c, const std::vector<std::string>& a) -> std::string {
               int n = 0;
               std::string e;
               if (!argInt(a[0], n, e) || n < 1 || n > 100000)
                   return "measure-render needs a frame count of 1 or more";
               if (!gApp) return "measure-render needs a window";
               return gApp->measure(n, c.out);
           }});
    r.add({"window-event", 1, 1, "focus-lost|minimized|restored",
           [](ScriptContext&, const std::vector<std::string>& a) -> std::string {
               if (!gApp) return "window-event needs a window";
               return gApp->pushWindowEvent(a[0]);
           }});
    r.add({"ui-rects", 1, 1, "FILE", [](ScriptContext&, const std::vector<std::string>& a) -> std::string {
               if (!gApp) return "ui-rects needs a window";
               return gApp->writeWidgetRects(a[0]);
           }});
    r.add({"render-quality", 1, 1, "LEVEL",
           [](ScriptContext& c, const std::vector<std::string>& a) -> std::string {
               int q = 0;
               std::string e;
               if (!argInt(a[0], q, e) || q < 0 || q > 5) return "render-quality needs a level from 0 to 5";
               c.session.engine().render.qualityLevel = q;
               return "";
           }});
}

int WindowApp::run() {
    int status = 0;
    std::string err;
    if (!openWindow(status)) return status;
    if (!startImGui(err)) {
        reportStartFailure(opt_, err);
        return 1;
    }
    bool rendererOk = true;
    session_ = std::make_unique<GameSession>(opt_, [&](Engine& e) {
        auto glText = [](GLenum what) {
            const GLubyte* t = glGetString(what);
            return t ? std::string(reinterpret_cast<const char*>(t)) : std::string("unknown");
        };
        e.log.note("GL renderer " + glText(GL_RENDERER) + ", version " + glText(GL_VERSION) + ", SDL video " +
                   SDL_GetCurrentVideoDriver());
        e.render.screenWidth = drawW_;
        e.render.screenHeight = drawH_;
        renderer_ = std::make_unique<Renderer>(e);
        std::string rerr;
        if (!renderer_->init(rerr)) {
            reportStartFailure(opt_, "the renderer cannot start: " + rerr);
            rendererOk = false;
        }
    });
    if (!rendererOk) return 1;
    startDisplay();
    measureWindow();
    audio_.open(session_->engine());
    // The menu's quit goes through the host, as it would on a phone.
    if (auto* host = dynamic_cast<DesktopHostBridge*>(session_->engine().host.get()))
        host->onQuit = [this] { quit_ = true; };
    gApp = this;
    registerCommands();
    input_.start();

    std::optional<ScriptRunner> runner;
    if (!scriptText_.empty()) {
        runner.emplace(*session_, scriptText_, opt_.scriptPath);
        runner->screenshot = [this](const std::string& path, std::string& e) { return screenshot(path, e); };
        runner->drawnTexts = [] { return drawn::lastFrame(); };
    }
    auto last = std::chrono::steady_clock::now();
    double fpsTime = 0;
    int fpsFrames = 0;
    while (!quit_) {
        handleEvents();
        if (quit_) break;
        float dt = 0;
        const auto now = std::chrono::steady_clock::now();
        const float real = std::chrono::duration<float>(now - last).count();
        last = now;
        if (runner) {
            const auto st = runner->next(dt);
            if (st == ScriptRunner::Step::Done) break;
            if (st == ScriptRunner::Step::Error) {
                status = 2;
                break;
            }
        } else {
            dt = std::clamp(real, 0.f, kMaxFrameTime);
        }
        session_->frame(dt);
        audio_.update();
        if (runner) runner->frameDone(dt);
        drawFrame();
        SDL_GL_SwapWindow(window_);
        fpsTime += real;
        ++fpsFrames;
        if (fpsTime >= 0.5) {
            fps_ = fpsFrames / fpsTime;
            fpsTime = 0;
            fpsFrames = 0;
        }
        if (!vsync_ && !runner) {
            const auto spent = std::chrono::steady_clock::now() - now;
            const auto budget = std::chrono::duration<double>(1.0 / kCappedFrameRate);
            if (spent < budget) std::this_thread::sleep_for(budget - spent);
        }
    }
    if (runner) {
        const std::string& out = runner->output();
        std::fwrite(out.data(), 1, out.size(), stdout);
        std::fflush(stdout);
        if (status == 2) std::fprintf(stderr, "driftwood: %s\n", runner->error().c_str());
    }
    return status;
}

void WindowApp::shutdown() {
    if (gApp == this) gApp = nullptr;
    input_.shutdown();
    // Sound stops before the sources it mirrors go away with the engine.
    audio_.close();
    // The renderer's GL objects go while the context lives, and while the engine it serves does.
    renderer_.reset();
    session_.reset();
    uiDrawer_.release();
    if (imguiUp_) {
        gameui::shutdown();
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        imguiUp_ = false;
    }
    if (imguiContext_) ImGui::DestroyContext();
    imguiContext_ = false;
    if (gl_) SDL_GL_DeleteContext(gl_);
    gl_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (sdlUp_) SDL_Quit();
    sdlUp_ = false;
}

}  // namespace

void reportStartFailure(const LaunchOptions& opt, const std::string& text) {
    std::fprintf(stderr, "driftwood: %s\n", text.c_str());
    // Started from a launcher, stderr goes where nobody looks. A headless or scripted run has
    // someone (or something) reading stderr, and must never wait for a click.
    if (opt.headless || !opt.scriptPath.empty()) return;
    std::string box = "Driftwood cannot start:\n\n" + text;
    const size_t first = box.size() - text.size();
    if (first < box.size() && box[first] >= 'a' && box[first] <= 'z')
        box[first] = static_cast<char>(box[first] - 32);
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Driftwood", box.c_str(), nullptr);
}

int runWindowed(const LaunchOptions& options, const std::string& scriptText) {
    WindowApp app(options, scriptText);
    return app.run();
}
