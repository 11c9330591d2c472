#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/Component.h"

using TimerId = uint64_t;

// Timed calls on the main thread: once after a delay, or repeating. A call tied to a component
// is dropped once that component is destroyed; a task also pauses while its owner is inactive.
class Timers {
public:
    TimerId invoke(float delay, std::function<void()> fn, Component* owner = nullptr, bool unscaled = false);
    TimerId invokeRepeating(float delay, float interval, std::function<void()> fn, Component* owner = nullptr,
                            bool unscaled = false);
    void cancel(TimerId id);
    void cancelAll(const Component* owner);
    bool isPending(TimerId id) const;
    // Multi-frame task: `step` runs once a frame (after Update) until it returns false.
    TimerId startTask(std::function<bool()> step, Component* owner = nullptr);
    void tick(float scaledDt, float unscaledDt);
    void clear() { entries_.clear(); }
    size_t size() const { return entries_.size(); }

private:
    struct Entry {
        TimerId id;
        double remaining;
        float interval;  // < 0: once
        bool unscaled;
        bool task;
        bool hasOwner;
        Ref<Component> owner;
        std::function<void()> fn;
        std::function<bool()> step;
        bool cancelled = false;
    };
    std::vector<Entry> entries_;
    TimerId next_ = 1;
};
