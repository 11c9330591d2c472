#pragma once
#include <functional>

#include "building/BuildSystem.h"
#include "core/CoreGameplay.h"
#include "items/PlacedItem.h"
#include "player/PlayerFixture.h"
#include "shark/SharkAI.h"

// A new map in play with the start raft (floors at x, z = 0..1), the player standing on it, and
// the shark somewhere out at sea.
class SharkFixture : public PlayerFixture {
protected:
    static constexpr float kDt = 1.f / 60.f;
    static constexpr float kOnRaftY = 1.07f;    // body height standing on a level-0 floor
    static constexpr float kSwimmingY = -0.2f;  // body height of a swimmer

    SharkAI& shark() { return *SharkAI::Singleton; }
    CoreGameplay& core() { return *CoreGameplay::Singleton; }
    BuildSystem& build() { return *BuildSystem::Singleton; }

    void playerAt(const Vec3& p) { PlayerMovement::Singleton->setPlayerPosition(p); }
    Vec3 playerPos() { return PlayerMovement::Singleton->transform()->position(); }
    void playerOnRaft() { playerAt({0.5f, kOnRaftY, 0.5f}); }

    // The shark at (x, z) at its cruising depth, heading in degrees (0 along +z, 90 along +x).
    void sharkAt(float x, float z, float heading) {
        shark().transform()->setPositionAndRotation({x, shark().cruiseDepth, z},
                                                    math::euler(0.f, heading, 0.f));
    }

    // Frames until pred holds; the seconds it took, or a negative number at the limit.
    float runUntil(const std::function<bool()>& pred, float limitSeconds) {
        float t = 0.f;
        while (!pred()) {
            if (t > limitSeconds) return -1.f;
            frames(1, kDt);
            t += kDt;
        }
        return t;
    }

    // A standing torch set down on the raft at p, as the placing would register it.
    GameObject* standingTorchAt(const Vec3& p) {
        GameObject* o = eng().scene.createObject("StandingTorch");
        o->transform().setPosition(p);
        o->addComponent<PlacedItem>()->type = ItemType::StandingTorch;
        ps().createdObjects.emplace_back(o);
        return o;
    }

    // Starts a raft attack from 12 units east of the raft, headed at it, and waits for the bite.
    void sharkBitingTheRaft() {
        playerOnRaft();
        sharkAt(12.f, 0.5f, 270.f);
        shark().timeUntilNextAttackPossibiltiy = 0.f;
        ASSERT_GE(runUntil([&] { return shark().bAttackMode; }, 20.f), 0.f)
            << "the shark never reached the raft";
    }

    int taskCount(SharkTaskType t) {
        int n = 0;
        for (const SharkTask& k : shark().tasks)
            n += k.type == t;
        return n;
    }
};
