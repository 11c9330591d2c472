#pragma once
#include <string>
#include <string_view>
#include <typeinfo>

#include "engine/Engine.h"

// Unqualified name of a type ("AdvertBridge").
std::string demangledTypeName(const char* mangled);
template <class T>
std::string typeName() {
    return demangledTypeName(typeid(T).name());
}

// Makes sure the scene holds one T: when none exists, a new object named after the type gets
// one. The game runs a single scene, so the object lives as long as the game.
template <class T>
T* ensureComponent(std::string_view objectName = {}) {
    Scene& s = scene();
    if (T* existing = s.findObjectOfType<T>(true)) return existing;
    GameObject* o = s.createObject(objectName.empty() ? typeName<T>() : std::string(objectName));
    return o->addComponent<T>();
}
