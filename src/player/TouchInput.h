#pragma once
#include <vector>

#include "engine/Math.h"

// The fingers on the screen, as the platform reports them. The window fills this from its touch
// events before each frame; the control schemes read it during the frame.
enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position{0};       // pixels from the bottom-left
    Vec2 deltaPosition{0};  // movement since the last frame, pixels
    TouchPhase phase = TouchPhase::Began;
};

class TouchInput {
public:
    static std::vector<Touch> touches;

    // Before a frame's events: lifted fingers go, the others stand still until they move.
    static void beginFrame();
    static void fingerDown(int id, const Vec2& pos);
    static void fingerMove(int id, const Vec2& pos);
    static void fingerUp(int id, const Vec2& pos, bool canceled = false);
    static void clear() { touches.clear(); }
};
