#pragma once
#include <string>
#include <string_view>
#include <typeinfo>

#include "engine/Engine.h"
#include "kinds/BuildableType.h"
#include "kinds/ItemType.h"

// Small scene utilities: making sure a singleton component exists, and the Chinese names of item
// and element kinds used inside messages.
class CreateMonoGO {
public:
    // Makes sure the scene holds one T: when none exists, a new object named after the type gets
    // one. The game runs a single scene, so the object lives as long as the game.
    template <class T>
    static T* Create(std::string_view objectName = {}) {
        Scene& s = scene();
        if (T* existing = s.findObjectOfType<T>(true)) return existing;
        GameObject* o = s.createObject(objectName.empty() ? typeName<T>() : std::string(objectName));
        return o->addComponent<T>();
    }

    // Name of an item kind inside messages; "" for None and for values outside the enumeration.
    static std::string TOCH(ItemType it);
    // Name of a raft element kind in the build menu; "" outside Floor..Ladder.
    static std::string ToCH2(BuildableType bt);

    // Unqualified name of a type ("AdvertBridge").
    static std::string demangledName(const char* mangled);
    template <class T>
    static std::string typeName() {
        return demangledName(typeid(T).name());
    }
};
