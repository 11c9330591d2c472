// The steering tasks of the shark: what each proposes every frame.
#include <cmath>

#include "building/Buildable.h"
#include "core/CoreGameplay.h"
#include "core/ports/Notices.h"
#include "engine/Engine.h"
#include "engine/Tr.h"
#include "player/PlayerMovement.h"
#include "player/PlayerSystem.h"
#include "shark/SharkAI.h"

namespace {
// Swimmers closer to the surface than this get the warning.
constexpr float kWarnBelowHeight = 0.5f;
// The warning comes back only after this long out of the water.
constexpr float kWarnAgainAfter = 20.f;
constexpr float kBiteReach = 1.25f;    // the attack turns into biting
constexpr float kLungeReach = 2.f;     // the last dash at the tile
constexpr float kLeashRadius = 100.f;  // how far from the player the shark may roam
constexpr float kTorchFear = 25.f;     // a lit torch is feared within this distance
constexpr float kAvoidAhead = 3.f;     // the raft ahead starts to push the shark aside

struct Named {
    SharkTaskType type;
    const char* name;
};
constexpr Named kNames[] = {
    {SharkTaskType::ApproachPlayer, "ApproachPlayer"},
    {SharkTaskType::AttackPlayerIfInWater, "AttackPlayerIfInWater"},
    {SharkTaskType::AvoidForwardCollision, "AvoidForwardCollision"},
    {SharkTaskType::RoamAround, "RoamAround"},
    {SharkTaskType::AttackRaft, "AttackRaft"},
    {SharkTaskType::DontGoTooFar, "DontGoTooFar"},
    {SharkTaskType::RunAway, "RunAway"},
    {SharkTaskType::BeScaredOfPlayerHoldingTorch, "BeScaredOfPlayerHoldingTorch"},
};
}  // namespace

const char* sharkTaskTypeName(SharkTaskType t) {
    for (const Named& n : kNames)
        if (n.type == t) return n.name;
    return "Bad";
}

std::optional<SharkTaskType> sharkTaskTypeFromName(std::string_view name) {
    for (const Named& n : kNames)
        if (name == n.name) return n.type;
    return std::nullopt;
}

void SharkAI::updateTask(size_t index) {
    if (index >= tasks.size()) return;
    SharkTask& t = tasks[index];
    const float dt = gameTime().deltaTime;
    switch (t.type) {
        case SharkTaskType::ApproachPlayer:
            updateApproachPlayer(t);
            break;
        case SharkTaskType::AttackPlayerIfInWater:
            updateAttackPlayerIfInWater(t);
            break;
        case SharkTaskType::AvoidForwardCollision:
            updateAvoidForwardCollision(t, dt);
            break;
        case SharkTaskType::RoamAround:
            updateRoamAround(t, dt);
            break;
        case SharkTaskType::AttackRaft:
            updateAttackRaft(t);
            break;
        case SharkTaskType::DontGoTooFar:
            updateDontGoTooFar(t);
            break;
        case SharkTaskType::RunAway:
            updateRunAway(t, dt);
            break;
        case SharkTaskType::BeScaredOfPlayerHoldingTorch:
            updateBeScaredOfPlayerHoldingTorch(t, dt);
            break;
    }
}

void SharkAI::updateAttackPlayerIfInWater(SharkTask& t) {
    CoreGameplay* core = CoreGameplay::Singleton;
    PlayerMovement* pl = player();
    if ((core && core->IsSharkAttackPlayerDisabled) || !pl || !pl->isInWater()) {
        t.weight = 0.f;
        return;
    }
    const Vec3 pp = pl->transform()->position();
    if (pp.y < kWarnBelowHeight) {
        if (timeAfterLastPlayerInWater > kWarnAgainAfter)
            ports::notices().showWarning(tr("注意！ 水里有鲨鱼！"));
        timeAfterLastPlayerInWater = 0.f;
    }
    const float r = setupDir(t, pp, 1.f);
    t.weight = 4.f;
    // Slower and more insistent the closer it gets, so it circles tightly and bites.
    if (r < 0.5f) {
        t.speedWeight = 32.f;
        t.speed = 0.f;
    } else if (r < 1.f) {
        t.speedWeight = 16.f;
        t.speed = 3.f;
    } else if (r < 2.f) {
        t.speedWeight = 16.f;
        t.speed = 4.5f;
    } else {
        t.speedWeight = 1.f;
        t.speed = 5.f;
    }
}

void SharkAI::updateAvoidForwardCollision(SharkTask& t, float dt) {
    PlayerMovement* pl = player();
    if (pl && pl->isInWater()) {
        t.decay(-4.f, dt);
        return;
    }
    if (d_forward > kAvoidAhead) {
        t.decay(-2.f, dt);
        return;
    }
    t.weight = (1.f - d_forward / kAvoidAhead) * 8.f;
    t.speed = 4.f;
    const Vec3 right = transform()->right();
    // Turn to the side with more room; right unless the left is clearly freer.
    if (std::abs(d_fleft54 - d_fright45) >= 1.f && d_fright45 < d_fleft54)
        t.dir = -right;
    else
        t.dir = right;
}

void SharkAI::updateRoamAround(SharkTask& t, float dt) {
    t.timeLeft -= dt;
    t.weight = 0.5f;
    t.speed = 4.f;
    Random& rnd = engine().random;
    if (t.timeLeft <= 0.f) {
        t.angle = rnd.range(-15.f, 15.f);
        t.timeLeft = static_cast<float>(rnd.range(10, 20));
    }
    Transform* self = transform();
    if (GameObject* pivot = d.get()) {
        Transform& p = pivot->transform();
        p.setPositionAndRotation(self->position(), self->rotation());
        p.rotate({0.f, t.angle, 0.f});
        t.dir = p.forward();
    } else {
        t.dir = math::angleAxis(t.angle, self->up()) * self->forward();
    }
}

bool SharkAI::updateAttackRaft(SharkTask& t) {
    Buildable* b = t.b.get();
    if (!b || b->gameObject()->isPendingDestroy()) {
        removeTasksOfType(SharkTaskType::AttackRaft);
        return false;
    }
    const Vec3 bp = b->transform()->position();
    const float r = calcDist2D(bp);
    t.weight = 100.f;
    t.speedChangeMult = 1.f;
    PlayerMovement* pl = player();
    if (r < kBiteReach) {
        t.speedChangeMult = 10.f;
        t.speed = 0.f;
        if (!bDidFirstRaftBite) {
            ports::notices().sharkAttackingRaft();
            bDidFirstRaftBite = true;
        }
        bAttackMode = true;
    } else if (r < kLungeReach) {
        t.speed = 8.f;
    } else if (!pl || !pl->isInWater()) {
        setupDir(t, bp, 1.f);
        t.speed = 4.f;
    } else {
        // A swimmer is the better prey; the countdown stays run out, so the raft is next as soon
        // as the player is back aboard.
        t.weight = 0.f;
        t.speedWeight = 0.f;
        removeTasksOfType(SharkTaskType::AttackRaft);
        return false;
    }
    return true;
}

void SharkAI::updateDontGoTooFar(SharkTask& t) {
    PlayerMovement* pl = player();
    const Vec3 target = pl ? pl->transform()->position() : Vec3(0.f);
    const float r = calcDist2D(target);
    t.speed = 4.f;
    if (r < kLeashRadius) {
        t.weight = 0.f;
        return;
    }
    t.weight = (r - kLeashRadius) / kLeashRadius * 10.f;
    setupDir(t, target, 1.f);
}

bool SharkAI::updateRunAway(SharkTask& t, float dt) {
    t.weight = 100.f;
    t.dir = t.runAwayDir;
    t.speedWeight = 2.f;
    t.speed = 4.f;
    t.timeLeft -= dt;
    if (t.timeLeft < 0.f) {
        // Every flight ends with the first one to run out.
        removeTasksOfType(SharkTaskType::RunAway);
        return false;
    }
    return true;
}

void SharkAI::updateBeScaredOfPlayerHoldingTorch(SharkTask& t, float dt) {
    PlayerMovement* pl = player();
    PlayerSystem* ps = PlayerSystem::Singleton;
    if (!pl || !ps || !ps->isPlayerHoldingFire()) {
        t.weight = 0.f;
        return;
    }
    t.speed = 4.f;
    t.speedWeight = 1.f;
    // The torch is in the player's hand, so the fire is where the player is.
    const float r = setupDir(t, pl->transform()->position(), -1.f);
    if (r > kTorchFear)
        t.decay(-5.f, dt);
    else
        t.weight = (1.f - r / kTorchFear) * 5000.f;
}

void SharkAI::updateApproachPlayer(SharkTask& t) {
    PlayerMovement* pl = player();
    if (!pl || pl->isInWater()) {
        t.weight = 0.f;
        return;
    }
    setupDir(t, pl->transform()->position(), 1.f);
    t.weight = 1.f;
    t.speed = 4.f;
}
