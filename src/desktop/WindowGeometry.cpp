/*
 * Asks the X server, through the handles SDL gives out, for a window's real rectangle and its id;
 * without X11 both calls report failure.
 */
#include "desktop/WindowGeometry.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace {

bool x11Info(SDL_Window* window, SDL_SysWMinfo& info) {
    // SDL_GetWindowWMInfo fails unless the version is filled in first.
    SDL_VERSION(&info.version);
    return window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
}

}  // namespace

bool realWindowRect(SDL_Window* window, WindowRect& out) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    if (!x11Info(window, info)) return false;
    Display* d = info.info.x11.display;
    const Window w = info.info.x11.window;
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.width <= 0 || a.height <= 0) return false;
    Window child = 0;
    int rx = 0, ry = 0;
    // The attributes' own x and y are relative to the parent, often a window manager's frame, so
    // the origin is translated to root coordinates.
    if (!XTranslateCoordinates(d, w, a.root, 0, 0, &rx, &ry, &child)) return false;
    out = {rx, ry, a.width, a.height};
    return true;
#else
    (void)window;
    (void)out;
    return false;
#endif
}

unsigned long nativeWindowId(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    if (!x11Info(window, info)) return 0;
    return static_cast<unsigned long>(info.info.x11.window);
#else
    (void)window;
    return 0;
#endif
}
