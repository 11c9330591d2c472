#pragma once
#include "engine/GameObject.h"
#include "engine/Ref.h"

// The fire (or any effect) of a device when its template leaves the field unset: the child of
// that name, switched off until the device lights it.
inline void findSwitchedOffChild(Ref<GameObject>& field, GameObject* device, const char* name) {
    if (field || !device) return;
    if (Transform* t = device->transform().find(name)) {
        field.reset(t->gameObject());
        field->setActive(false);
    }
}
