/*
 * Keeps delayed calls, repeating calls and step tasks as entries of one vector and runs them from
 * tick, in the order they were added. Cancelling only marks an entry, so a callback can cancel
 * without shifting the vector that tick is walking; marked entries are erased at the end of tick.
 * Callbacks may also add entries, which can move the vector's storage, so tick copies a callback
 * before calling it.
 */
#include "engine/Timers.h"

#include <algorithm>

TimerId Timers::invoke(float delay, std::function<void()> fn, Component* owner, bool unscaled) {
    const TimerId id = next_++;
    entries_.push_back(
        {id, delay, -1.f, unscaled, false, owner != nullptr, Ref<Component>(owner), std::move(fn), {}});
    return id;
}

TimerId Timers::invokeRepeating(float delay, float interval, std::function<void()> fn, Component* owner,
                                bool unscaled) {
    const TimerId id = next_++;
    // The floor keeps the interval positive, because tick reads a negative one as a call that
    // happens once.
    entries_.push_back({id,
                        delay,
                        std::max(interval, 1e-4f),
                        unscaled,
                        false,
                        owner != nullptr,
                        Ref<Component>(owner),
                        std::move(fn),
                        {}});
    return id;
}

TimerId Timers::startTask(std::function<bool()> step, Component* owner) {
    const TimerId id = next_++;
    entries_.push_back({id, 0, 0, true, true, owner != nullptr, Ref<Component>(owner), {}, std::move(step)});
    return id;
}

void Timers::cancel(TimerId id) {
    for (auto& e : entries_)
        if (e.id == id) e.cancelled = true;
}

void Timers::cancelAll(const Component* owner) {
    // Testing hasOwner first keeps ownerless entries out, even when the argument is null.
    for (auto& e : entries_)
        if (e.hasOwner && e.owner.rawUnchecked() == owner) e.cancelled = true;
}

bool Timers::isPending(TimerId id) const {
    // A one-shot is marked cancelled before its function runs, so it is already not pending inside
    // its own callback.
    for (auto& e : entries_)
        if (e.id == id) return !e.cancelled && (!e.hasOwner || e.owner);
    return false;
}

void Timers::tick(float scaledDt, float unscaledDt) {
    // Entries added while ticking wait for the next frame.
    const size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
        Entry* e = &entries_[i];
        if (e->cancelled) continue;
        if (e->hasOwner && !e->owner) {
            e->cancelled = true;
            continue;
        }
        if (e->task) {
            if (e->hasOwner && !e->owner->isActiveAndEnabled()) continue;  // tasks pause while inactive
            auto step = e->step;  // the vector may grow inside the call
            const TimerId id = e->id;
            const bool more = step();
            // step() may have moved the storage, so the old pointer can't be used; the entry is
            // fetched again by index.
            e = &entries_[i];
            if (!more && e->id == id) e->cancelled = true;
            continue;
        }
        e->remaining -= e->unscaled ? unscaledDt : scaledDt;
        // A repeating timer that fell several intervals behind fires once per frame to catch up.
        if (e->remaining <= 1e-6) {
            // The entry is brought up to date before fn() because e may dangle afterwards. With an
            // interval of 0.5, a remaining time of 0.1 and a frame of 1.3, the rest becomes -1.2,
            // then -0.7, so it fires again next tick.
            auto fn = e->fn;
            if (e->interval < 0)
                e->cancelled = true;
            else
                e->remaining += e->interval;
            fn();
        }
    }
    entries_.erase(
        std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.cancelled; }),
        entries_.end());
}
