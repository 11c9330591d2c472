#pragma once
#include "kinds/ItemType.h"

// Something the player's melee weapon hurts by hitting it: the player finds it among the
// components of the object struck; the shark, which lies above the player, is one.
class IMeleeTarget {
public:
    virtual void onPlayerHit(ItemType weapon) = 0;

protected:
    ~IMeleeTarget() = default;
};
