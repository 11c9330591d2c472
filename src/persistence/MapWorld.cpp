#include "persistence/MapWorld.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "persistence/codec/MapData.h"

// A neighbour is reached only once its code is part of the build (its source file exists); until
// then the map keeps the little it needs of that neighbour's state itself, so maps still save and
// load whole.
#if __has_include("player/PlayerMovement.cpp")
#include "player/PlayerMovement.h"
#define DW_MAP_HAS_PLAYER_MOVEMENT 1
#endif
#if __has_include("player/PlayerSystem.cpp")
#include "player/PlayerSystem.h"
#define DW_MAP_HAS_PLAYER_SYSTEM 1
#endif
#include "ui/UIInventory.h"
#define DW_MAP_HAS_QUICK_BAR 1
#include "shark/SharkAI.h"
#if __has_include("network/NetworkManager.cpp")
#include "network/NetworkManager.h"
#define DW_MAP_HAS_NETWORK 1
#endif
#include "devices/Chest.h"
#define DW_MAP_HAS_CHEST 1
#include "devices/WaterPurifier.h"
#define DW_MAP_HAS_PURIFIER 1
#include "devices/Cooker.h"
#define DW_MAP_HAS_COOKER 1
#include "devices/SeedBox.h"
#define DW_MAP_HAS_SEED_BOX 1
#include "devices/PalmBox.h"
#define DW_MAP_HAS_PALM_BOX 1

namespace mapworld {

namespace {
// Stand-ins for neighbours not yet in the build.
struct Fallback {
    Vec3 pos{0, 2, 0};
    float rotX = 0, rotY = 0;
    ItemType activeItem = ItemType::None;
    std::vector<ItemType> quickBar = std::vector<ItemType>(6, ItemType::None);
};
Fallback& fallback() {
    static Fallback f;
    return f;
}
const bool kRegistered = [] {
    Engine::registerStaticReset([] { fallback() = Fallback{}; });
    return true;
}();
}  // namespace

bool hasPlayerMovementClass() {
#ifdef DW_MAP_HAS_PLAYER_MOVEMENT
    return true;
#else
    return false;
#endif
}

bool hasPlayerSystemClass() {
#ifdef DW_MAP_HAS_PLAYER_SYSTEM
    return true;
#else
    return false;
#endif
}

bool hasQuickBarClass() {
#ifdef DW_MAP_HAS_QUICK_BAR
    return true;
#else
    return false;
#endif
}

bool playerMovementMissing() {
#ifdef DW_MAP_HAS_PLAYER_MOVEMENT
    return PlayerMovement::Singleton == nullptr;
#else
    return false;
#endif
}

bool playerSystemMissing() {
#ifdef DW_MAP_HAS_PLAYER_SYSTEM
    return PlayerSystem::Singleton == nullptr;
#else
    return false;
#endif
}

bool quickBarMissing() {
#ifdef DW_MAP_HAS_QUICK_BAR
    return UIInventory::Singleton == nullptr;
#else
    return false;
#endif
}

Vec3 lastDryPosition() {
    (void)kRegistered;
#ifdef DW_MAP_HAS_PLAYER_MOVEMENT
    if (PlayerMovement* pm = PlayerMovement::Singleton) return pm->pozition;
#endif
    return fallback().pos;
}

Vec3 bodyPosition() {
#ifdef DW_MAP_HAS_PLAYER_MOVEMENT
    if (PlayerMovement* pm = PlayerMovement::Singleton) return pm->transform()->position();
#endif
    return fallback().pos;
}

void setPlayerPosition(const Vec3& p) {
#ifdef DW_MAP_HAS_PLAYER_MOVEMENT
    if (PlayerMovement* pm = PlayerMovement::Singleton) {
        pm->setPlayerPosition(p);
        return;
    }
#endif
    fallback().pos = p;
}

float rotX() {
#ifdef DW_MAP_HAS_PLAYER_MOVEMENT
    if (PlayerMovement* pm = PlayerMovement::Singleton) return pm->getRotX();
#endif
    return fallback().rotX;
}

float rotY() {
#ifdef DW_MAP_HAS_PLAYER_MOVEMENT
    if (PlayerMovement* pm = PlayerMovement::Singleton) return pm->getRotY();
#endif
    return fallback().rotY;
}

void setRotX(float v) {
#ifdef DW_MAP_HAS_PLAYER_MOVEMENT
    if (PlayerMovement* pm = PlayerMovement::Singleton) {
        pm->setRotX(v);
        return;
    }
#endif
    fallback().rotX = v;
}

void setRotY(float v) {
#ifdef DW_MAP_HAS_PLAYER_MOVEMENT
    if (PlayerMovement* pm = PlayerMovement::Singleton) {
        pm->setRotY(v);
        return;
    }
#endif
    fallback().rotY = v;
}

bool isInWater() {
#ifdef DW_MAP_HAS_PLAYER_MOVEMENT
    if (PlayerMovement* pm = PlayerMovement::Singleton) return pm->isInWater();
#endif
    return false;
}

void enablePlayer() {
    if (GameObject* menuCam = scene().find("MenuCamera", true)) menuCam->setActive(false);
#ifdef DW_MAP_HAS_PLAYER_SYSTEM
    if (PlayerSystem* ps = PlayerSystem::Singleton) ps->enablePlayerMovement();
#endif
}

ItemType activeItem() {
#ifdef DW_MAP_HAS_PLAYER_SYSTEM
    if (PlayerSystem* ps = PlayerSystem::Singleton) return ps->getActiveItem();
#endif
    return fallback().activeItem;
}

void setActiveItem(ItemType t, bool showNotif) {
#ifdef DW_MAP_HAS_PLAYER_SYSTEM
    if (PlayerSystem* ps = PlayerSystem::Singleton) {
        ps->setActiveItem(t, showNotif);
        return;
    }
#endif
    (void)showNotif;
    fallback().activeItem = t;
}

std::vector<GameObject*> placedObjects() {
    std::vector<GameObject*> out;
#ifdef DW_MAP_HAS_PLAYER_SYSTEM
    if (PlayerSystem* ps = PlayerSystem::Singleton) {
        ps->checkForDeletedObjects();
        for (auto& r : ps->createdObjects)
            if (GameObject* go = r.get()) out.push_back(go);
    }
#endif
    return out;
}

void deletePlacedObjects() {
#ifdef DW_MAP_HAS_PLAYER_SYSTEM
    if (PlayerSystem* ps = PlayerSystem::Singleton) ps->deleteCreatedObjects();
#endif
}

std::vector<ItemType> quickBar() {
#ifdef DW_MAP_HAS_QUICK_BAR
    if (UIInventory* ui = UIInventory::Singleton) {
        std::vector<ItemType> out;
        for (auto&& box : ui->GetQuickInvSlots())
            out.push_back(box ? box->HoldingItemType : ItemType::None);
        return out;
    }
#endif
    return fallback().quickBar;
}

void setQuickBar(const std::vector<ItemType>& kinds) {
#ifdef DW_MAP_HAS_QUICK_BAR
    if (UIInventory* ui = UIInventory::Singleton) {
        size_t i = 0;
        for (auto&& box : ui->GetQuickInvSlots()) {
            if (!box) continue;
            box->HoldingItemType = i < kinds.size() ? kinds[i] : ItemType::None;
            ++i;
        }
        for (auto&& box : ui->GetQuickInvSlots())
            if (box) box->UpdateData();
        return;
    }
#endif
    Fallback& f = fallback();
    for (size_t i = 0; i < f.quickBar.size(); ++i)
        f.quickBar[i] = i < kinds.size() ? kinds[i] : ItemType::None;
}

void resetQuickBar() {
#ifdef DW_MAP_HAS_QUICK_BAR
    if (UIInventory* ui = UIInventory::Singleton) {
        ui->API_ResetUIQuickInventory();
        return;
    }
#endif
    setQuickBar({});
}

void writeDeviceState(GameObject* go, ItemType kind, MapObject& rec) {
    (void)go;
    (void)kind;
    (void)rec;
#ifdef DW_MAP_HAS_CHEST
    if (Chest* c = go->getComponent<Chest>()) c->writeTo(rec.chest);
#endif
#ifdef DW_MAP_HAS_PURIFIER
    if (kind == ItemType::WaterPurifier)
        if (WaterPurifier* d = go->getComponent<WaterPurifier>()) d->writeTo(rec.purifier);
#endif
#ifdef DW_MAP_HAS_COOKER
    if (kind == ItemType::Cooker)
        if (Cooker* d = go->getComponent<Cooker>()) d->writeTo(rec.cooker);
#endif
#ifdef DW_MAP_HAS_SEED_BOX
    if (kind == ItemType::SeedPot)
        if (SeedBox* d = go->getComponent<SeedBox>()) d->writeTo(rec.seedBox);
#endif
#ifdef DW_MAP_HAS_PALM_BOX
    if (kind == ItemType::PalmBox)
        if (PalmBox* d = go->getComponent<PalmBox>()) d->writeTo(rec.palmBox);
#endif
}

void readChestState(GameObject* go, const MapObject& rec) {
    (void)go;
    (void)rec;
#ifdef DW_MAP_HAS_CHEST
    if (Chest* c = go->getComponent<Chest>()) c->readFrom(rec.chest);
#endif
}

void readDeviceState(GameObject* go, ItemType kind, const MapObject& rec) {
    (void)go;
    (void)kind;
    (void)rec;
#ifdef DW_MAP_HAS_PURIFIER
    if (kind == ItemType::WaterPurifier)
        if (WaterPurifier* d = go->getComponent<WaterPurifier>()) d->readFrom(rec.purifier);
#endif
#ifdef DW_MAP_HAS_COOKER
    if (kind == ItemType::Cooker)
        if (Cooker* d = go->getComponent<Cooker>()) d->readFrom(rec.cooker);
#endif
#ifdef DW_MAP_HAS_SEED_BOX
    if (kind == ItemType::SeedPot)
        if (SeedBox* d = go->getComponent<SeedBox>()) d->readFrom(rec.seedBox);
#endif
#ifdef DW_MAP_HAS_PALM_BOX
    if (kind == ItemType::PalmBox)
        if (PalmBox* d = go->getComponent<PalmBox>()) d->readFrom(rec.palmBox);
#endif
}

void moveSharkSomewhereElse() {
    SharkAI::moveSharkSomewhereElse();
}

bool isAutoSaveEnabled() {
#ifdef DW_MAP_HAS_NETWORK
    return NetworkManager::isAutoSaveEnabled();
#else
    return true;
#endif
}

}  // namespace mapworld
