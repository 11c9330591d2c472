/*
 * Lets the map code reach the player, quick bar, placed objects and shark through free functions
 * that look up their target on each call. Position, look angles, the item in hand and the quick
 * bar go to the live object if there is one, and otherwise to one static Fallback, so a value set
 * without a player can still be read back. Nothing here copies a fallback value into a player that
 * appears later. Device state moves between a placed object and the blocks of its MapObject,
 * chosen by component and item kind.
 */
#include "persistence/MapWorld.h"

#include "core/ports/GameScreens.h"
#include "core/ports/SharedGame.h"
#include "devices/Chest.h"
#include "devices/Cooker.h"
#include "devices/PalmBox.h"
#include "devices/SeedBox.h"
#include "devices/WaterPurifier.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/StaticReset.h"
#include "formats/map/MapData.h"
#include "player/PlayerMovement.h"
#include "player/PlayerSystem.h"
#include "shark/SharkAI.h"

namespace mapworld {

namespace {
// What the map keeps itself while the player or the quick bar is not in the scene.
struct Fallback {
    // The same spot as kNewMapPlayerPos in MapSystem.cpp.
    Vec3 pos{0, 2, 0};
    float rotX = 0, rotY = 0;
    ItemType activeItem = ItemType::None;
    // This size fixes the length of the fallback bar, since setQuickBar overwrites slots and never
    // resizes.
    std::vector<ItemType> quickBar = std::vector<ItemType>(6, ItemType::None);
};
Fallback& fallback() {
    static Fallback f;
    return f;
}
const StaticReset kRegistered([] { fallback() = Fallback{}; });
}  // namespace

// autoSaveGame returns early on this, so it does not save while the position could only come from
// the fallback.
bool playerMovementMissing() {
    return PlayerMovement::Singleton == nullptr;
}

bool playerSystemMissing() {
    return PlayerSystem::Singleton == nullptr;
}

bool quickBarMissing() {
    return !ports::screens().hasQuickBar();
}

// Reads the tracked pozition, not the transform as bodyPosition does; without a player both give
// the same fallback position.
Vec3 lastDryPosition() {
    (void)kRegistered;
    if (PlayerMovement* pm = PlayerMovement::Singleton) return pm->pozition;
    return fallback().pos;
}

Vec3 bodyPosition() {
    if (PlayerMovement* pm = PlayerMovement::Singleton) return pm->transform()->position();
    return fallback().pos;
}

void setPlayerPosition(const Vec3& p) {
    if (PlayerMovement* pm = PlayerMovement::Singleton) {
        pm->setPlayerPosition(p);
        return;
    }
    fallback().pos = p;
}

float rotX() {
    if (PlayerMovement* pm = PlayerMovement::Singleton) return pm->getRotX();
    return fallback().rotX;
}

float rotY() {
    if (PlayerMovement* pm = PlayerMovement::Singleton) return pm->getRotY();
    return fallback().rotY;
}

void setRotX(float v) {
    if (PlayerMovement* pm = PlayerMovement::Singleton) {
        pm->setRotX(v);
        return;
    }
    fallback().rotX = v;
}

void setRotY(float v) {
    if (PlayerMovement* pm = PlayerMovement::Singleton) {
        pm->setRotY(v);
        return;
    }
    fallback().rotY = v;
}

bool isInWater() {
    if (PlayerMovement* pm = PlayerMovement::Singleton) return pm->isInWater();
    return false;
}

// The two steps are independent: a missing camera does not keep the player from being enabled.
void enablePlayer() {
    if (GameObject* menuCam = scene().find("MenuCamera", true)) menuCam->setActive(false);
    if (PlayerSystem* ps = PlayerSystem::Singleton) ps->enablePlayerMovement();
}

ItemType activeItem() {
    if (PlayerSystem* ps = PlayerSystem::Singleton) return ps->getActiveItem();
    return fallback().activeItem;
}

void setActiveItem(ItemType t, bool showNotif) {
    if (PlayerSystem* ps = PlayerSystem::Singleton) {
        ps->setActiveItem(t, showNotif);
        return;
    }
    (void)showNotif;
    fallback().activeItem = t;
}

// The pointers own nothing, so use the list before any of the objects is destroyed. It is empty
// without a player system.
std::vector<GameObject*> placedObjects() {
    std::vector<GameObject*> out;
    if (PlayerSystem* ps = PlayerSystem::Singleton) {
        ps->checkForDeletedObjects();
        for (auto& r : ps->createdObjects)
            if (GameObject* go = r.get()) out.push_back(go);
    }
    return out;
}

void deletePlacedObjects() {
    if (PlayerSystem* ps = PlayerSystem::Singleton) ps->deleteCreatedObjects();
}

std::vector<ItemType> quickBar() {
    IGameScreens& screens = ports::screens();
    if (screens.hasQuickBar()) return screens.quickBar();
    return fallback().quickBar;
}

void setQuickBar(const std::vector<ItemType>& kinds) {
    IGameScreens& screens = ports::screens();
    if (screens.hasQuickBar()) {
        screens.setQuickBar(kinds);
        return;
    }
    Fallback& f = fallback();
    // Two kinds fill slots 0 and 1 and set slots 2 to 5 to None; with eight kinds the last two are
    // ignored.
    for (size_t i = 0; i < f.quickBar.size(); ++i)
        f.quickBar[i] = i < kinds.size() ? kinds[i] : ItemType::None;
}

void resetQuickBar() {
    IGameScreens& screens = ports::screens();
    if (screens.hasQuickBar()) {
        screens.resetQuickBar();
        return;
    }
    // With an empty list no index is below its size, so every fallback slot becomes None.
    setQuickBar({});
}

// A chest is written for any kind of object that carries one, while the other blocks need both the
// kind and the component. Blocks that do not apply stay as they were in rec. go must not be null.
void writeDeviceState(GameObject* go, ItemType kind, MapObject& rec) {
    if (Chest* c = go->getComponent<Chest>()) c->writeTo(rec.chest);
    if (kind == ItemType::WaterPurifier)
        if (WaterPurifier* d = go->getComponent<WaterPurifier>()) d->writeTo(rec.purifier);
    if (kind == ItemType::Cooker)
        if (Cooker* d = go->getComponent<Cooker>()) d->writeTo(rec.cooker);
    if (kind == ItemType::SeedPot)
        if (SeedBox* d = go->getComponent<SeedBox>()) d->writeTo(rec.seedBox);
    if (kind == ItemType::PalmBox)
        if (PalmBox* d = go->getComponent<PalmBox>()) d->writeTo(rec.palmBox);
}

// Separate from readDeviceState, which skips the chest: restoring all that writeDeviceState wrote
// takes both calls.
void readChestState(GameObject* go, const MapObject& rec) {
    if (Chest* c = go->getComponent<Chest>()) c->readFrom(rec.chest);
}

void readDeviceState(GameObject* go, ItemType kind, const MapObject& rec) {
    if (kind == ItemType::WaterPurifier)
        if (WaterPurifier* d = go->getComponent<WaterPurifier>()) d->readFrom(rec.purifier);
    if (kind == ItemType::Cooker)
        if (Cooker* d = go->getComponent<Cooker>()) d->readFrom(rec.cooker);
    if (kind == ItemType::SeedPot)
        if (SeedBox* d = go->getComponent<SeedBox>()) d->readFrom(rec.seedBox);
    if (kind == ItemType::PalmBox)
        if (PalmBox* d = go->getComponent<PalmBox>()) d->readFrom(rec.palmBox);
}

void moveSharkSomewhereElse() {
    SharkAI::moveSharkSomewhereElse();
}

bool isAutoSaveEnabled() {
    return ports::sharedGame().isAutoSaveEnabled();
}

}  // namespace mapworld
