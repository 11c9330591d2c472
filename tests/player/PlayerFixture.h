#pragma once
#include <string>

#include "building/BuildSystem.h"
#include "engine/Engine.h"
#include "items/InventorySystem.h"
#include "player/PlayerLifeFunctionsSystem.h"
#include "player/PlayerMovement.h"
#include "player/PlayerSystem.h"
#include "screens/UIGamePlayMain.h"
#include "session/Script.h"
#include "support/GameFixture.h"

// The whole game with a map in play, the camera posed by the test itself (the body's own look
// control is switched off so it does not turn the camera back).
class PlayerFixture : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        beginPlay();
    }

    void beginPlay() {
        run("new-map PlayerTest\nframes 2\n");
        for (PlayerMovement* m : eng().scene.findObjectsOfType<PlayerMovement>(true))
            m->setEnabled(false);
        frames(1);
    }

    PlayerSystem& ps() { return *PlayerSystem::Singleton; }
    PlayerLifeFunctionsSystem& life() { return *PlayerLifeFunctionsSystem::Singleton; }
    InventorySystem& inv() { return *InventorySystem::Singleton; }
    UIGamePlayMain& ui() { return *UIGamePlayMain::Singleton; }
    int count(ItemType t) { return inv().getItemCount(t); }

    // Camera at `pos` looking with pitch (down positive) and yaw, degrees.
    void pose(const Vec3& pos, float pitch, float yaw = 0.f) {
        Transform* cam = eng().mainCamera->transform();
        cam->setPositionAndRotation(pos, math::euler(pitch, yaw, 0.f));
    }

    // One frame with the use button going down in it (as a tap on the use button).
    void press() {
        ui().Clicked_UseItemDown();
        frames(1);
        ui().Clicked_UseItemUp();
    }

    // A placed-device stand-in on layer 10: a box with no device component.
    GameObject* deviceBox(const Vec3& pos, const Vec3& size = Vec3(0.6f)) {
        GameObject* o = eng().scene.createObject("Crate");
        o->setLayer(PlayerSystem::kDeviceLayer);
        o->transform().setPosition(pos);
        o->addComponent<BoxCollider>()->size = size;
        return o;
    }

    // A floor element far from the start raft, so the camera sees nothing else.
    Buildable* floorAt(int x, int z) {
        BuildSystem::Singleton->spawnOnGrid(BuildableType::Floor, x, 0, z, 0, false);
        for (const auto& b : BuildSystem::Singleton->build())
            if (b && b->gridX == x && b->gridZ == z && b->gridY == 0) return b.get();
        return nullptr;
    }

    std::string notification() { return ui().NotificationText.text; }
};
