#pragma once
#include <memory>
#include <vector>

#include "core/SceneSingleton.h"
#include "core/ports/MeleeTarget.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "kinds/ItemType.h"
#include "shark/SharkTask.h"

class Animator;
class AudioClip;
class AudioSource;
class Buildable;
class GameObject;
class PlayerMovement;

// The one shark. A handful of weighted steering tasks each propose a direction and a speed every
// frame and the shark blends them; now and then it picks a floor tile at the raft's edge near the
// player and bites it until it breaks; it goes for a swimmer, shies from fire and flees when hit.
class SharkAI : public ComponentT<SharkAI>, public SceneSingleton<SharkAI>, public IMeleeTarget {
public:
    // ---- scene data ----
    Ref<Animator> animator;
    // Bites on raft elements are heard from the shark itself.
    Ref<AudioSource> biteSource;
    std::shared_ptr<AudioClip> raftBiteClip;
    float raftBiteVolume = 0.9f;

    // ---- state ----
    bool bAllowAttack = true;
    bool bDidFirstRaftBite = false;
    std::vector<SharkTask> tasks;
    float currentSpeed = 4.f;
    float timeUntilNextDamage = 0.f;  // shared by player bites and raft bites
    float timeUntilNextAttackPossibiltiy = 5.f;
    float timeAfterLastPlayerInWater = 20.f;
    float d_forward = 0.f, d_fright45 = 0.f, d_fleft54 = 0.f;
    float damageDist = 1.5f;
    float sharkRayDist = 10.f;
    bool bAttackMode = false;
    float torchDist = 9.f;
    Ref<GameObject> d;  // "SharkDummy", the pivot that turns the roaming direction

    // Depths the body keeps below the sea surface: cruising, and higher up while biting the raft.
    float cruiseDepth = -0.556f;
    float biteDepth = -0.3f;
    // What a ray that hits nothing reports.
    static constexpr float kNoHit = 9999999.f;
    static constexpr int kRaftLayer = 11;
    static constexpr int kBodyLayer = 12;

    SharkAI() = default;
    SharkAI(const SharkAI& o);
    ~SharkAI() override;
    void remapRefs(const RefRemap& m) override;

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // The player hit the shark; the weapon makes no difference.
    void onPlayerHitShark(ItemType weapon);
    void onPlayerHit(ItemType weapon) override { onPlayerHitShark(weapon); }
    // Sends the shark 50 units along +x and draws a new raft-attack countdown (new map, death,
    // revival).
    static void moveSharkSomewhereElse();
    static float getRandomNextRaftAttackTime();

    bool hasTaskOfType(SharkTaskType t) const;
    SharkTask* findTaskByType(SharkTaskType t);
    void removeTasksOfType(SharkTaskType t);
    SharkTask& addTask(SharkTaskType t);

    void startAttackingRaft();
    void updateRayCasts();
    void updateTask(size_t index);
    void updatePlayerDamage();
    float calcDist2D(const Vec3& target) const;
    float setupDir(SharkTask& task, const Vec3& target, float mult) const;
    static bool isPlayerReady();
    void UpdateSharkAttackAnims();

    // The element under attack, if any.
    Buildable* attackTarget() const;
    // Heading in degrees (0 along +z, 90 along +x).
    float heading() const;

private:
    void raftBiteStep(float dt);
    void endRaftAttack();
    void steer(float dt);
    void playRaftBite();
    static PlayerMovement* player();
    void updateAttackPlayerIfInWater(SharkTask& t);
    void updateAvoidForwardCollision(SharkTask& t, float dt);
    void updateRoamAround(SharkTask& t, float dt);
    // False when the task removed itself (and maybe others).
    bool updateAttackRaft(SharkTask& t);
    void updateDontGoTooFar(SharkTask& t);
    bool updateRunAway(SharkTask& t, float dt);
    void updateBeScaredOfPlayerHoldingTorch(SharkTask& t, float dt);
    void updateApproachPlayer(SharkTask& t);
    bool hidden_ = false;
};
