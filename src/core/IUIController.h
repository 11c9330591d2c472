#pragma once
#include "engine/Component.h"

// Base of the screen controllers; the director initialises them before any system and fans the
// interface events out to them in list order.
class IUIController : public Component {
public:
    virtual void Init() {}
    virtual void OnMapLoaded() {}
    virtual void OnSlotRegistered() {}
    virtual void OnMenuOpened() {}
    virtual void OnMenuClosed() {}
    virtual void OnChangedActiveItem() {}
};
