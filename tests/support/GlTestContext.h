#pragma once
#include <string>

#include "support/EngineFixture.h"

struct SDL_Window;

// One hidden window with an OpenGL 3.3 core context for the whole test run, on a private Xvfb
// server with Mesa's software renderer, so results do not depend on the desk's graphics card.
class GlTestContext {
public:
    // The shared context, made current; nullptr (and `why`) when there is no Xvfb to run on.
    static GlTestContext* get(std::string& why);
    ~GlTestContext();

private:
    GlTestContext() = default;
    SDL_Window* window_ = nullptr;
    void* gl_ = nullptr;
    int xvfbPid_ = 0;
};

// Starts Xvfb on a free display and returns its name (":N"), or "" when Xvfb cannot start.
std::string startXvfb(int& pid);

// A private Xvfb for one test (the game in a window of its own), stopped when it goes out of
// scope; name is "" when Xvfb cannot start.
struct XvfbDisplay {
    int pid = 0;
    std::string name;
    XvfbDisplay() { name = startXvfb(pid); }
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    void setGameEnvironment() const { setWindowedGameEnvironment(name); }

    // The start of a shell command that runs the built game in a window on this display, with
    // the software renderer. Its leak checker is off: at the game's exit it can meet Mesa's
    // worker threads and crash, and these runs check pictures, not leaks.
    std::string game() const;
};
