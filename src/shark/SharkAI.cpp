/*
 * Steers a shark by blending a list of weighted tasks, and lets it bite the raft and swimmers.
 * Update() settles depth and timers first; in attack mode raftBiteStep() then takes over the
 * frame, otherwise the rays are refreshed, the raft countdown runs, the tasks are updated and
 * steer() turns them into motion. An AttackRaft task in the list holds the floor being targeted.
 * One damage cooldown serves both raft bites and player bites, and the Singleton set in Start() is
 * how the static helpers and script commands reach the shark.
 */
#include "shark/SharkAI.h"

#include <cmath>

#include "building/BuildSystem.h"
#include "core/CoreGameplay.h"
#include "core/ports/MapState.h"
#include "engine/Engine.h"
#include "items/ItemSystem.h"
#include "player/PlayerLifeFunctionsSystem.h"
#include "player/PlayerMovement.h"
#include "player/PlayerSystem.h"
#include "score/PurseAndDate.h"
#include "shark/SharkAnimation.h"

namespace {

// Share of the way the body goes to its depth, its heading and its speed each frame.
constexpr float kDepthFollow = 0.1f;
// Applied once per Update() and not scaled by dt: a heading 90 degrees off closes by 6.3 degrees
// in the first frame.
constexpr float kTurnFollow = 0.07f;
constexpr float kSpeedFollow = 0.07f;
}  // namespace

// Copies references, tuning and the raft countdown, but not the task list or the SharkDummy
// object. Start() gives the copy its own; a shared dummy would be destroyed along with whichever
// shark went first.
SharkAI::SharkAI(const SharkAI& o)
    : ComponentT<SharkAI>(o),
      SceneSingleton<SharkAI>(o),
      IMeleeTarget(o),
      animator(o.animator),
      biteSource(o.biteSource),
      raftBiteClip(o.raftBiteClip),
      raftBiteVolume(o.raftBiteVolume),
      bAllowAttack(o.bAllowAttack),
      currentSpeed(o.currentSpeed),
      timeUntilNextAttackPossibiltiy(o.timeUntilNextAttackPossibiltiy),
      timeAfterLastPlayerInWater(o.timeAfterLastPlayerInWater),
      damageDist(o.damageDist),
      sharkRayDist(o.sharkRayDist),
      torchDist(o.torchDist),
      cruiseDepth(o.cruiseDepth),
      biteDepth(o.biteDepth) {}

SharkAI::~SharkAI() = default;

void SharkAI::remapRefs(const RefRemap& m) {
    m.remap(animator);
    m.remap(biteSource);
}

void SharkAI::OnDestroy() {
    if (GameObject* p = d.get()) Destroy(p);
    // Another shark may have taken the Singleton since, and must not be cleared by this one going
    // away.
    if (Singleton == this) Singleton = nullptr;
}

void SharkAI::Start() {
    if (!d) d.reset(scene().createObject("SharkDummy"));
    Singleton = this;
    timeUntilNextAttackPossibiltiy = getRandomNextRaftAttackTime();
    // Clearing first keeps a second Start() from doubling the standing tasks.
    tasks.clear();
    for (SharkTaskType t : {SharkTaskType::AttackPlayerIfInWater, SharkTaskType::AvoidForwardCollision,
                            SharkTaskType::RoamAround, SharkTaskType::DontGoTooFar, SharkTaskType::RunAway,
                            SharkTaskType::BeScaredOfPlayerHoldingTorch})
        addTask(t);
}

float SharkAI::getRandomNextRaftAttackTime() {
    // Seconds until the next raft attack may begin. A difficulty of 2 halves the range to 20 to
    // 100.
    return engine().random.range(40.f, 200.f) / Main::GetDifficulityInterpreted();
}

void SharkAI::moveSharkSomewhereElse() {
    SharkAI* s = Singleton;
    if (!s) return;
    Transform* t = s->transform();
    t->setPosition(t->position() + Vec3(50.f, 0.f, 0.f));
    s->timeUntilNextAttackPossibiltiy = getRandomNextRaftAttackTime();
}

// ---------------------------------------------------------------------------------------------
// Tasks list

bool SharkAI::hasTaskOfType(SharkTaskType t) const {
    for (const SharkTask& k : tasks)
        if (k.type == t) return true;
    return false;
}

SharkTask* SharkAI::findTaskByType(SharkTaskType t) {
    for (SharkTask& k : tasks)
        if (k.type == t) return &k;
    return nullptr;
}

void SharkAI::removeTasksOfType(SharkTaskType t) {
    std::erase_if(tasks, [t](const SharkTask& k) { return k.type == t; });
}

// The reference points into the tasks vector, so it is good only until the list is next changed.
SharkTask& SharkAI::addTask(SharkTaskType t) {
    SharkTask& k = tasks.emplace_back();
    k.type = t;
    k.speedWeight = 1.f;
    return k;
}

// ---------------------------------------------------------------------------------------------
// Helpers

PlayerMovement* SharkAI::player() {
    PlayerMovement* p = PlayerMovement::Singleton;
    // The body waits switched off until a map is played: there is no one to hunt yet.
    if (!p || !p->gameObject() || !p->gameObject()->activeInHierarchy()) return nullptr;
    return p;
}

bool SharkAI::isPlayerReady() {
    return player() != nullptr;
}

float SharkAI::calcDist2D(const Vec3& target) const {
    const Vec3 p = transform()->position();
    return std::hypot(target.x - p.x, target.z - p.z);
}

// Sets the task's direction to a flat unit vector and returns the flat distance times the size of
// mult. A negative mult points away: with a target 3 along X and 4 along Z and mult -1, dir is
// (-0.6, 0, -0.8) and the result 5. Standing on the target gives a zero direction instead of a
// division by zero.
float SharkAI::setupDir(SharkTask& task, const Vec3& target, float mult) const {
    Vec3 v = target - transform()->position();
    v.y = 0.f;
    v *= mult;
    const float len = glm::length(v);
    task.dir = len > 0.f ? v / len : Vec3(0.f);
    return len;
}

Buildable* SharkAI::attackTarget() const {
    for (const SharkTask& k : tasks)
        if (k.type == SharkTaskType::AttackRaft) return k.b.get();
    return nullptr;
}

float SharkAI::heading() const {
    const Vec3 f = transform()->forward();
    // Degrees from +Z towards +X: facing +X gives 90, and facing -X gives -90, shifted to 270.
    float h = std::atan2(f.x, f.z) * math::Rad2Deg;
    if (h < 0.f) h += 360.f;
    return h;
}

void SharkAI::UpdateSharkAttackAnims() {
    if (Animator* a = animator.get()) {
        a->setBool("IsAttacking", bAttackMode);
        a->setBool("IsSwimming", !bAttackMode);
    }
}

// ---------------------------------------------------------------------------------------------
// Frame update

void SharkAI::Update() {
    const float dt = gameTime().deltaTime;
    // Depth and turning move by a share per frame, not by dt, so without this return they would go
    // on during a pause.
    if (gameTime().timeScale == 0.f || Main::FixedTimeScale == 0.f) return;

    // The shark belongs to single-player games only.
    if (hidden_ || ItemSystem::isMultiplayerGameActive()) {
        // The flag latches: once a multiplayer game has been seen, later updates switch the shark
        // off even after that game ends.
        hidden_ = true;
        gameObject()->setActive(false);
        return;
    }

    Transform* t = transform();
    {
        Vec3 p = t->position();
        const float depth = bAttackMode ? biteDepth : cruiseDepth;
        p.y += (depth - p.y) * kDepthFollow;
        t->setPosition(p);
    }

    if (timeUntilNextDamage >= 0.f) timeUntilNextDamage -= dt;
    timeAfterLastPlayerInWater += dt;

    if (bAttackMode) {
        raftBiteStep(dt);
        return;
    }

    updateRayCasts();

    CoreGameplay* core = CoreGameplay::Singleton;
    PlayerMovement* pl = player();
    if (core && !core->IsSharkAttackRaftDisabled && bAllowAttack && pl && !pl->isInWater() &&
        ports::mapReady()) {
        // Runs only while the player is out of the water and attacks are allowed, and otherwise
        // keeps its value. A refused attack does not reset it, so startAttackingRaft() is tried
        // again on each following frame that counts.
        timeUntilNextAttackPossibiltiy -= dt;
        if (timeUntilNextAttackPossibiltiy <= 0.f) startAttackingRaft();
    }

    // A task that removes itself shifts the later ones down: the one after it waits a frame.
    for (size_t i = 0; i < tasks.size(); ++i)
        updateTask(i);

    UpdateSharkAttackAnims();
    steer(dt);

    if (pl && pl->isInWater()) updatePlayerDamage();
}

void SharkAI::steer(float dt) {
    Vec3 D{0.f};
    float S = 0.f, W = 0.f, M = 1.f;
    for (const SharkTask& k : tasks) {
        D += k.dir * k.weight;
        // The target speed is a weighted mean: weights 1 and 3 with speeds 2 and 6 and speedWeight
        // 1 give S = 20, W = 4 and a target of 5. A speedWeight of 0 adds a task's speed without
        // adding to the divisor.
        S += k.speed * k.weight;
        W += k.weight * k.speedWeight;
        // Zero means the task has no say in how fast the speed changes; multiplying it in would
        // freeze currentSpeed.
        if (k.speedChangeMult != 0.f) M *= k.speedChangeMult;
    }
    const float target = W != 0.f ? S / W : S;
    // The cap at 1 keeps a large multiplier from overshooting the target.
    currentSpeed += (target - currentSpeed) * std::min(1.f, M * kSpeedFollow);

    Transform* t = transform();
    D.y = 0.f;
    // Directions that cancel out have no heading to normalize, so the shark keeps its present one.
    if (glm::length(D) > 1e-6f) {
        const Quat want = math::lookRotation(glm::normalize(D), math::Up);
        t->setRotation(math::slerp(t->rotation(), want, kTurnFollow));
    }
    // Moves along the body's own heading rather than D, so a change of direction becomes an arc.
    t->setPosition(t->position() + t->forward() * (dt * currentSpeed));
}

void SharkAI::raftBiteStep(float dt) {
    CoreGameplay* core = CoreGameplay::Singleton;
    if (core && core->IsSharkAttackRaftDisabled) {
        endRaftAttack();
        return;
    }
    SharkTask* task = findTaskByType(SharkTaskType::AttackRaft);
    UpdateSharkAttackAnims();
    if (timeUntilNextDamage > 0.f) {
        // While biting the cooldown runs at twice the speed.
        timeUntilNextDamage -= dt;
        return;
    }
    // The floor may have gone since the attack began; a null here falls through to
    // endRaftAttack().
    Buildable* b = task ? task->b.get() : nullptr;
    if (b && b->gameObject()->isPendingDestroy()) b = nullptr;
    // The raft's last floor cannot be bitten through; gnawing at it for ever would leave the
    // shark frozen at the edge (and swimmers safe) until someone hit it.
    BuildSystem* bs = BuildSystem::Singleton;
    if (b && b->type == BuildableType::Floor && bs && bs->countBuildablesForType(BuildableType::Floor) <= 1)
        b = nullptr;
    if (b) {
        playRaftBite();
        // False keeps the attack going with a new cooldown, while true ends it.
        if (!b->applySharkDamage()) {
            // At difficulty 1 and a dt of 0.02 this leaves 0.58 to 0.98, which the doubled
            // countdown uses up in about 0.29 to 0.49 seconds.
            timeUntilNextDamage = engine().random.range(0.6f, 1.f) / Main::GetDifficulityInterpreted() - dt;
            return;
        }
    }
    endRaftAttack();
}

void SharkAI::endRaftAttack() {
    // Erasing shifts the list, so task pointers taken earlier must not be used after this call.
    removeTasksOfType(SharkTaskType::AttackRaft);
    timeUntilNextAttackPossibiltiy = getRandomNextRaftAttackTime();
    bAttackMode = false;
    UpdateSharkAttackAnims();
}

void SharkAI::playRaftBite() {
    AudioSource* s = biteSource.get();
    if (s && raftBiteClip) s->playOneShot(raftBiteClip, raftBiteVolume);
}

// ---------------------------------------------------------------------------------------------
// Raft attacks

void SharkAI::startAttackingRaft() {
    BuildSystem* bs = BuildSystem::Singleton;
    if (!bs || hasTaskOfType(SharkTaskType::AttackRaft)) return;
    // The same limit as in raftBiteStep(), which would drop a last floor at once.
    if (bs->countBuildablesForType(BuildableType::Floor) < 2) return;
    const Vec3 here = transform()->position();
    // Only the nearest floor is considered; if it fails a test below, no other is tried in this
    // call.
    Buildable* B = bs->getNearestBuildableOnLevel(here, BuildableType::Floor, 0);
    if (!B) return;
    if (bs->isWallAtSlot(B->gridX, B->gridY, B->gridZ)) return;
    const Vec3 bp = B->transform()->position();
    if (math::distance(bp, here) < torchDist) return;
    PlayerMovement* pl = player();
    if (!pl || math::distance(pl->transform()->position(), bp) > 9.f) return;
    if (PlayerSystem* ps = PlayerSystem::Singleton; ps && ps->findMinDistToNearestStandingTorch(bp) < 9.f)
        return;
    bDidFirstRaftBite = false;
    // Only adds the task. bAttackMode is not changed here, so steering by tasks goes on after this
    // call.
    addTask(SharkTaskType::AttackRaft).b.reset(B);
}

void SharkAI::updateRayCasts() {
    // Looks 1.5 seconds of travel ahead: 6 units at speed 4. At zero speed or below no ray is cast
    // and all three distances are kNoHit.
    sharkRayDist = currentSpeed * 1.5f;
    Transform* t = transform();
    Vec3 from = t->position();
    // The rays start at height 0, not at the shark's swimming depth.
    from.y = 0.f;
    const Vec3 fwd = t->forward();
    const Vec3 right = t->right();
    auto cast = [&](const Vec3& dir) {
        RaycastHit hit;
        if (sharkRayDist > 0.f &&
            engine().physics.raycast(from, math::normalizeSafe(dir), hit, sharkRayDist, layerBit(kRaftLayer)))
            return hit.distance;
        return kNoHit;
    };
    d_forward = cast(fwd);
    d_fright45 = cast(fwd + right);
    d_fleft54 = cast(fwd - right);
}

// ---------------------------------------------------------------------------------------------
// Bites and hits

void SharkAI::updatePlayerDamage() {
    PlayerMovement* pl = player();
    if (!pl) return;
    if (CoreGameplay* core = CoreGameplay::Singleton; core && core->IsSharkAttackPlayerDisabled) return;
    const Vec3 delta = pl->transform()->position() - transform()->position();
    // Height is tested apart from the flat distance, so a player more than 1 unit above or below
    // is out of reach however close.
    if (std::abs(delta.y) > 1.f) return;
    if (std::hypot(delta.x, delta.z) < damageDist && timeUntilNextDamage <= 0.f) {
        if (PlayerLifeFunctionsSystem* life = PlayerLifeFunctionsSystem::Singleton) life->onSharkDamage();
        // Whole tenths, from half a second to about two. Raft bites wait on this same timer.
        timeUntilNextDamage = static_cast<float>(engine().random.range(5, 20)) / 10.f;
    }
}

// The weapon makes no difference. A hit during a raft attack ends it and draws a new countdown, so
// hitting the shark buys the raft time.
void SharkAI::onPlayerHitShark(ItemType weapon) {
    (void)weapon;
    if (SharkAnimation* anim = gameObject()->getComponent<SharkAnimation>()) anim->onHit();
    if (bAttackMode) {
        removeTasksOfType(SharkTaskType::AttackRaft);
        timeUntilNextAttackPossibiltiy = getRandomNextRaftAttackTime();
        bAttackMode = false;
        UpdateSharkAttackAnims();
    }
    // Comes on top of the RunAway task from Start(), and repeated hits can stack more. It is taken
    // after the removal above, which would have moved the list under the reference.
    SharkTask& run = addTask(SharkTaskType::RunAway);
    run.runAwayDir = -transform()->forward();
    run.timeLeft = static_cast<float>(engine().random.range(5, 10));
}
