#pragma once
#include "engine/Physics.h"
#include "kinds/ItemType.h"

class GameObject;
class PlayerSystem;

// Look rays, melee hits and the tool swings (spear, axe, hammer, crowbar, torch). It keeps no state
// of its own: the swing settings and progress are the player's system's fields, which the scene
// data and tests name there.
class PlayerMelee {
public:
    static Ray GetCenterRay();
    static bool isLookingAtWater();
    static GameObject* checkLookAtUseable();
    static bool checkDoubleTap();
    static GameObject* doMeleeRay();
    static void doMeleeAttack(PlayerSystem& ps);
    static void setAxeHighLight(PlayerSystem& ps, GameObject* obj);
    static bool isPlayerHoldingFire(const PlayerSystem& ps);
    static void updateHoldTime(PlayerSystem& ps, float holdTime);
    static void updateSpear(PlayerSystem& ps, bool press);
    // One swing of the axe, hammer or crowbar.
    static void updateSwing(PlayerSystem& ps, ItemType tool, bool press);
    static void updateTorch(PlayerSystem& ps, bool press);
};
