/*
 * Keeps one entry per finger on the screen and turns down, move and up events into a phase and a
 * movement for the frame. beginFrame has to run before the frame's events: it drops fingers that
 * have lifted and zeroes the movement that later events add to.
 */
#include "player/TouchInput.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/StaticReset.h"

std::vector<Touch> TouchInput::touches;

namespace {
const StaticReset kRegistered([] { TouchInput::clear(); });

Touch* findTouch(int id) {
    for (Touch& t : TouchInput::touches)
        if (t.fingerId == id) return &t;
    return nullptr;
}
}  // namespace

void TouchInput::beginFrame() {
    (void)kRegistered;
    // A lifted finger stays listed until this call, so the frame in which it lifted can still see
    // it end.
    std::erase_if(touches, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (Touch& t : touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vec2(0);
    }
}

void TouchInput::fingerDown(int id, const Vec2& pos) {
    if (Touch* t = findTouch(id)) {
        // A finger that never lifted (a lost event): start it over.
        *t = Touch{id, pos, Vec2(0), TouchPhase::Began};
        return;
    }
    touches.push_back({id, pos, Vec2(0), TouchPhase::Began});
}

void TouchInput::fingerMove(int id, const Vec2& pos) {
    Touch* t = findTouch(id);
    if (!t) return;
    // Several moves in a frame add up: from x 10 to 14 to 20 gives 10, not 6.
    t->deltaPosition += pos - t->position;
    t->position = pos;
    // A finger that went down this frame still began this frame.
    if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
}

void TouchInput::fingerUp(int id, const Vec2& pos, bool canceled) {
    Touch* t = findTouch(id);
    if (!t) return;
    t->deltaPosition += pos - t->position;
    t->position = pos;
    t->phase = canceled ? TouchPhase::Canceled : TouchPhase::Ended;
}
