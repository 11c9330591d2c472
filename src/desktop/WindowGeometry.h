#pragma once
struct SDL_Window;

// Where the window really is and how large, asked of the display server. SDL's own figures follow
// what it asked for: a full-screen request that no window manager carried out leaves SDL believing
// in the display's size while the window keeps its own.
struct WindowRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// True with the window's place on the screen and its size in pixels; false where the display
// server cannot be asked (not X11), and the caller keeps SDL's figures.
bool realWindowRect(SDL_Window* window, WindowRect& out);
// The native window's id as the display server knows it (0 when unknown), for tools that send it
// input.
unsigned long nativeWindowId(SDL_Window* window);
