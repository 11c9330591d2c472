#pragma once
#include "engine/Component.h"

// The close button of a tip panel: showing the tip asks for its advert, and pressing the button
// removes the whole panel (the button's parent).
class Tip : public ComponentT<Tip> {
public:
    bool closed = false;
    void Awake() override;
    void OnClicked();
};
