#pragma once
#include <cmath>
#include <string>

#include "engine/Engine.h"
#include "engine/Json.h"
#include "items/InventorySystem.h"
#include "player/PlayerMovement.h"
#include "player/PlayerSystem.h"
#include "screens/UIGamePlayMain.h"
#include "support/GameFixture.h"

// The whole game on a fresh map, driven as a player would: placing devices on the start raft,
// looking at them, using items on them and tapping their labels.
class DeviceFixture : public GameFixture {
protected:
    // A new map with the player standing on the start raft.
    void newMap(const std::string& name) { run("new-map " + name + "\nframes 30\n"); }

    // Places one ITEM from the inventory on the deck ahead of a player at (x, z) looking along +z.
    GameObject* place(const std::string& item, float x, float z) {
        const size_t before = ps().createdObjects.size();
        run("give " + item + " 1\nhold " + item + "\nteleport " + num(x) + " 1 " + num(z) +
            "\naim 0 -70\nframes 60\nuse-down\nframes 1\nuse-up\nframes 2\n");
        EXPECT_EQ(ps().createdObjects.size(), before + 1) << "placing " << item;
        return ps().createdObjects.empty() ? nullptr : ps().createdObjects.back().get();
    }

    // Stands `back` units from the point on its +z side (still on the start raft) and looks
    // straight at it.
    void lookAt(const Vec3& target, float back = 0.9f) {
        const Vec3 body = target + Vec3(0, 0, back);
        run("teleport " + num(body.x) + " 1 " + num(body.z) + "\nframes 40\n");
        // The camera sits a little ahead of the body, so it moves as the body turns: aim until
        // it settles.
        for (int i = 0; i < 3; ++i) {
            const Vec3 cam = eng().mainCamera->transform()->position();
            const Vec3 d = target - cam;
            const float yaw = glm::degrees(std::atan2(d.x, d.z));
            const float pitch = glm::degrees(std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)));
            run("aim " + num(yaw) + " " + num(pitch) + "\nframes 5\n");
        }
    }

    // Fills an empty mug over the raft's -z edge (the sea is beyond it).
    void fillMug() {
        run("hold EmptyMug\nteleport 0 1 -0.4\naim 180 -55\nframes 10\nuse-down\nframes 1\nuse-up\nframes "
            "1\n");
    }

    void use() { run("use-down\nframes 1\nuse-up\nframes 1\n"); }

    // The dump entry of placed object i.
    Json object(size_t i = 0) {
        const Json d = dump();
        return d.at("objects")[i];
    }
    std::string label(size_t i = 0) {
        const Json o = object(i);
        return o.at("label").isNull() ? "" : o.at("label").at("text").asString();
    }
    // Saves (through the game menu) and loads the map again in a new game process.
    void saveAndReload(const std::string& name) {
        run("pause\nframes 2\n");
        startGame();
        run("load-map " + name + "\nframes 2\n");
    }

    static std::string num(float v) { return std::to_string(v); }
    PlayerSystem& ps() { return *PlayerSystem::Singleton; }
    InventorySystem& inv() { return *InventorySystem::Singleton; }
    int count(ItemType t) { return inv().getItemCount(t); }
    std::string notification() { return UIGamePlayMain::Singleton->NotificationText.text; }
};
