#pragma once
#include "engine/StaticReset.h"

// The scene's one instance of T, the way the game's systems reach each other:
// `class ItemSystem : public ComponentT<ItemSystem, ISystem>, public SceneSingleton<ItemSystem>`.
// T sets `Singleton = this` where it starts (Awake, Start or Init, as the design says); the slot
// empties when that instance is destroyed and when the statics are reset.
template <class T>
class SceneSingleton {
public:
    static inline T* Singleton = nullptr;

protected:
    SceneSingleton() { registerReset(); }
    SceneSingleton(const SceneSingleton&) { registerReset(); }
    SceneSingleton& operator=(const SceneSingleton&) = default;
    ~SceneSingleton() {
        if (Singleton && static_cast<SceneSingleton*>(Singleton) == this) Singleton = nullptr;
    }

private:
    static void registerReset() {
        static const StaticReset reset([] { Singleton = nullptr; });
    }
};
