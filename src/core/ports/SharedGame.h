#pragma once
#include <cstdint>

#include "engine/Math.h"
#include "kinds/BuildableType.h"
#include "kinds/ItemType.h"

class Buildable;
class Chest;
class Cooker;
class HookLogic;
class Item;
class PalmBox;
class SeedBox;
class WaterPurifier;

// The hooks through which a shared game hears of every local action that other players must
// see. Gameplay calls them unconditionally; the single-player game installs nothing, and the
// stand-in does nothing and reports no shared game. Each hook only reports the change: what a
// shared game hears while it applies a change another player made is that change, not this
// player's, and goes nowhere.
class ISharedGame {
public:
    virtual ~ISharedGame() = default;

    // A shared game is running (chest, cooker, seed box, purifier, palm, shark and the floating
    // items behave differently then).
    virtual bool isMultiplayerGameActive() const { return false; }
    // A shared game runs or one is being set up; no floating items spawn meanwhile.
    virtual bool hasNetworkActivity() const { return false; }
    // A room guest does not save the owner's map.
    virtual bool isAutoSaveEnabled() const { return true; }

    virtual void onLocalPlayerBuild(BuildableType, int32_t /*x*/, int32_t /*y*/, int32_t /*z*/,
                                    int32_t /*rotIndex*/) {}
    virtual void onLocalPlayerDestroyedBuildable(const Buildable&) {}
    virtual void onLocalPlayerPlacedItem(ItemType, const Vec3& /*pos*/, const Quat& /*rot*/) {}
    virtual void onLocalPlayerStartedPurifier(WaterPurifier&) {}
    virtual void onWaterTakenFromPuri(WaterPurifier&) {}
    virtual void onLocalPlayerStartedCooker(Cooker&, ItemType /*food*/) {}
    virtual void onFoodTakenFromCooker(Cooker&) {}
    virtual void onLocalPlayerAddedSeed(SeedBox&) {}
    virtual void onLocalPlayerTakenPlantsFromSeedBox(SeedBox&, bool /*slot0*/, bool /*slot1*/,
                                                     bool /*slot2*/) {}
    virtual void onLocalPlayerPlantedPalm(PalmBox&) {}
    virtual void onLocalPlayerDestroyedTree(PalmBox&) {}
    virtual void onLocalPlayerTryAddItemToChest(Chest&, ItemType, int /*count*/) {}
    virtual void onLocalPlayerTryTakeItemFromChest(Chest&, ItemType, int /*count*/) {}
    virtual void onLocalPlayerPickedUpItem(Item&) {}
    virtual void onItemAttachedToHook(HookLogic&, Item&) {}
    virtual void onChangedActiveItem(ItemType) {}
    virtual void onActiveBuildableChange(BuildableType) {}
    virtual void onActiveBuildablePositionChange(BuildableType) {}
};

namespace ports {
ISharedGame& sharedGame();
void installSharedGame(ISharedGame* g);
void uninstallSharedGame(ISharedGame* g);
}  // namespace ports
