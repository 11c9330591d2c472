/*
 * Starts private Xvfb servers and builds the one OpenGL context that the render tests share. The
 * server reports its display number through a pipe, which becomes the DISPLAY value that SDL or a
 * started game reads. Whoever holds the server's pid stops and reaps it in a destructor.
 */
#include "support/GlTestContext.h"

#include <GL/glew.h>
#include <SDL.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "render/GlUtil.h"
#include "support/EngineFixture.h"

std::string startXvfb(int& pid) {
    // Stays 0 on every failure, so the destructors know that there is nothing to stop.
    pid = 0;
    if (access("/usr/bin/Xvfb", X_OK) != 0) return "";
    int fds[2];
    if (pipe(fds) != 0) return "";
    const pid_t child = fork();
    if (child < 0) return "";
    if (child == 0) {
        // The server goes with the test: a test that crashes or is stopped leaves no Xvfb behind.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        // The server writes its display number and a newline to this descriptor, which stays open
        // across the exec.
        const std::string fd = std::to_string(fds[1]);
        // No key repeats: a test holds a key for as many frames as a busy machine needs, and
        // means one press.
        execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten",
              "tcp", "-ardelay", "3600000", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent must drop its copy of the write end; otherwise the read below would not see the
    // end of the pipe if the server died.
    close(fds[1]);
    std::string num;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        num += c;
    close(fds[0]);
    // The pipe closed without a number, so the child is stopped and reaped here.
    if (num.empty()) {
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
        return "";
    }
    pid = child;
    return ":" + num;
}

std::string XvfbDisplay::game() const {
    return "DISPLAY=" + name + " LIBGL_ALWAYS_SOFTWARE=1 ASAN_OPTIONS=detect_leaks=0 " +
           builtProgram("driftwood");
}

XvfbDisplay::~XvfbDisplay() {
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

GlTestContext* GlTestContext::get(std::string& why) {
    static std::unique_ptr<GlTestContext> ctx;
    static std::string failure;
    static bool tried = false;
    // One attempt per process: later callers get the same context or the same reason at once. The
    // context is made current again in case another one has been used since.
    if (tried) {
        why = failure;
        if (ctx) SDL_GL_MakeCurrent(ctx->window_, ctx->gl_);
        return ctx.get();
    }
    tried = true;
    // make_unique can't reach the private constructor. From here on an early return destroys this
    // object, which also stops the server.
    auto c = std::unique_ptr<GlTestContext>(new GlTestContext);
    const std::string display = startXvfb(c->xvfbPid_);
    if (display.empty()) {
        failure = why = "Xvfb is not installed (package xvfb)";
        return nullptr;
    }
    // Both variables have to be set before SDL opens the display.
    setenv("DISPLAY", display.c_str(), 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        failure = why = std::string("SDL cannot use Xvfb: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    c->window_ = SDL_CreateWindow("render tests", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (c->window_) c->gl_ = SDL_GL_CreateContext(c->window_);
    // Covers a missing window too, since gl_ then stays null.
    if (!c->gl_) {
        failure = why = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GL_MakeCurrent(c->window_, c->gl_);
    // Lets GLEW load entry points that a core profile doesn't announce in the old way. It can
    // leave a GL error behind, so the loop below empties the queue before a test checks for its
    // own.
    glewExperimental = GL_TRUE;
    glewInit();
    while (glGetError() != GL_NO_ERROR) {
    }
    // As the game does: the driver stays loaded, so its own allocations are no leaks at exit.
    keepGlDriverLoaded();
    ctx = std::move(c);
    return ctx.get();
}

// Undone in reverse order, with the server last because SDL is still connected to it until
// SDL_Quit. The checks allow for a half-built object.
GlTestContext::~GlTestContext() {
    if (gl_) SDL_GL_DeleteContext(gl_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
    if (xvfbPid_ > 0) {
        kill(xvfbPid_, SIGTERM);
        waitpid(xvfbPid_, nullptr, 0);
    }
}
