#pragma once
#include "engine/Component.h"

// Base of every gameplay system. Systems sit as children of the scene's systems container; the
// director initialises them in child order and hands them the use and rotate input.
class ISystem : public Component {
public:
    bool IsLoaded = false;

    virtual void Init() {}
    virtual void OnRotateEnd(float /*holdTime*/) {}
    virtual void OnRotateHeld(float /*holdTime*/) {}
    virtual void OnUseEnd(float /*holdTime*/) {}
    virtual void OnUseHeld(float /*holdTime*/) {}
    virtual void OnUseBegin() {}
};
