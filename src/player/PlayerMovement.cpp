#include "player/PlayerMovement.h"

#include <algorithm>
#include <cmath>

#include "building/Buildable.h"
#include "core/DataSystem.h"
#include "core/ports/InputState.h"
#include "engine/Engine.h"
#include "environment/Splash.h"
#include "items/ItemSystem.h"
#include "player/ArrayController.h"
#include "player/KeyboardController.h"
#include "player/PlayerSystem.h"
#include "player/RaftJoystick.h"
#include "player/TouchInput.h"
#include "score/PurseAndDate.h"
#include "sound/SoundSystem.h"

namespace {
// The sea's and the wind's ambience follow the player's height above the water.
const bool kHeardBySound = [] {
    SoundSystem::PlayerDistToWaterSource() = []() -> std::optional<float> {
        const PlayerMovement* pm = PlayerMovement::Singleton;
        if (pm && pm->gameObject() && pm->gameObject()->activeInHierarchy()) return pm->GetDistToWater();
        return std::nullopt;
    };
    return true;
}();

constexpr float kLowestDryHeight = 0.5f;     // below this the body is in the sea whatever is under it
constexpr float kHighestWetHeight = 1.5f;    // above this it is never in the sea
constexpr float kDryFootingRay = 1.f;        // how far below the body a raft or device keeps it dry
constexpr float kWalkOffAboveLadder = 0.8f;  // above the ladder's top by this, the player steps off

// Climbing out of the sea. A swimmer's body rides too low for a jump to clear a tile's side
// reliably, so pressing toward a level-0 deck within reach lifts him over its edge.
constexpr int kClimbEdgeMask = 1 << 11;                 // raft elements: their sides straddle the sea
constexpr int kClimbBlockMask = (1 << 10) | (1 << 11);  // devices and raft parts in the way
constexpr float kClimbReach = 0.45f;                    // beyond the capsule's side, to the tile's side
constexpr float kClimbLedgeIn = 0.4f;                   // set down this far in from the edge
constexpr float kClimbHighestLedge = 0.6f;              // a level-0 walkable top; higher is a wall
constexpr float kClimbLowestLedge = -0.1f;
constexpr float kClimbUpSpeed = 3.5f;    // units per second, straight up along the tile's side
constexpr float kClimbOverSpeed = 2.5f;  // then over the edge
constexpr float kClimbMaxTime = 1.f;     // a climb that gets stuck gives up after this
constexpr float kClimbSideAngle = 35.f;
constexpr float kSplashFallSpeed = 1.f;  // units per second downward: slower is slipping in  // corners: the
                                         // edge is looked for a little to each side too

float wrap180(float a) {
    if (a > 180.f) a -= 360.f;
    if (a < -180.f) a += 360.f;
    return a;
}

SoundSystem* sound() {
    return SoundSystem::Singleton;
}
}  // namespace

PlayerMovement::PlayerMovement() {
    (void)kHeardBySound;
    Singleton = this;
}

PlayerMovement::~PlayerMovement() = default;

void PlayerMovement::Start() {
    ports::input().sensitivity = DataSystem::GetPlayerSensivity();
}

void PlayerMovement::enablePlayerMovement() {
    gameObject()->setActive(true);
    if (Camera* cam = c.get()) cam->gameObject()->setActive(true);
    if (!ch) ch.reset(gameObject()->getComponent<CharacterController>());
    movePad.active = false;
    moveOutline.active = false;
    // From now on debris that drifts close to the body is taken aboard.
    if (ItemSystem::Singleton) ItemSystem::Singleton->playerBody.reset(gameObject());
}

void PlayerMovement::setPlayerPosition(const Vec3& p) {
    transform()->setPosition(p);
    pozition = p;
    velocityJ = Vec3(0);
    if (Camera* cam = c.get()) cam->transform()->setPosition(p + transform()->up() * camOfsUp);
}

void PlayerMovement::snapRotation() {
    transform()->setRotation(math::euler(rotY, rotX, 0.f));
    if (Camera* cam = c.get()) {
        cam->transform()->setRotation(math::euler(-rotY, rotX, 0.f));
        cam->transform()->setPosition(transform()->position() + transform()->up() * camOfsUp);
    }
}

float PlayerMovement::getFixedSens() const {
    return (ports::input().sensitivity + 0.1f) / 1.1f;
}

float PlayerMovement::GetDistToWater() const {
    const Camera* cam = c.get();
    return cam ? cam->transform()->position().y : transform()->position().y + camOfsUp;
}

bool PlayerMovement::isInWater() const {
    const Vec3 p = transform()->position();
    if (p.y < kLowestDryHeight) return true;
    if (const CharacterController* m = ch.get(); m && m->isGrounded()) return false;
    if (p.y > kHighestWetHeight) {
        // Several callers ask each frame; one line a frame says it.
        if (lastHighLogFrame_ != gameTime().frameCount) {
            lastHighLogFrame_ = gameTime().frameCount;
            debugLog().debug("我太高了，不能在水中蜂拥而至");
        }
        return false;
    }
    RaycastHit hit;
    return !engine().physics.raycast(p, Vec3(0, -1, 0), hit, kDryFootingRay, dryFootingMask);
}

bool PlayerMovement::isLadder(const GameObject* o) {
    if (!o) return false;
    const Buildable* b = o->getComponent<Buildable>();
    return b && b->type == BuildableType::Ladder;
}

void PlayerMovement::OnTriggerEnter(Collider* other) {
    GameObject* o = other ? other->gameObject() : nullptr;
    if (!isLadder(o)) return;
    ladders.emplace_back(o);
}

void PlayerMovement::OnTriggerExit(Collider* other) {
    GameObject* o = other ? other->gameObject() : nullptr;
    if (!o) return;
    // One entry per trigger volume that was entered.
    auto it =
        std::find_if(ladders.begin(), ladders.end(), [o](const Ref<GameObject>& r) { return r.get() == o; });
    if (it != ladders.end()) ladders.erase(it);
}

void PlayerMovement::OnControllerColliderHit(const ControllerHit& hit) {
    GameObject* o = hit.gameObject;
    if (!o) return;
    if (glm::dot(hit.normal, math::Up) > 0.9f)
        groundType = (!o->getComponent<Buildable>() && o->name == "GroundCollisionPlane")
                         ? GroundType::Water
                         : GroundType::WoodRaft;
    Rigidbody* rb = o->getComponentInParent<Rigidbody>();
    if (rb && !rb->isKinematic && hit.moveDirection.y >= -0.3f)
        rb->velocity = Vec3(hit.moveDirection.x, 0.f, hit.moveDirection.z) * pushPower;
}

// ---------------------------------------------------------------------------------------------
// Controls

void PlayerMovement::applyLook(const Vec2& look) {
    const float k = 50.f * getFixedSens();
    rotX += look.x * k;
    rotY += look.y * k;
}

void PlayerMovement::touchSplitScreen() {
    auto resetPad = [this] {
        movePadPosition = moveOutlinePosition;
        movePad.active = false;
        moveOutline.active = false;
    };
    if (!ports::input().tapHeld) {
        resetPad();
        lFingerID = -1;
        rFingerID = -1;
        lFingerInput = Vec2(0);
        rFingerInput = Vec2(0);
        return;
    }
    const int halfWidth = engine().render.screenWidth / 2;
    const float sdt = gameTime().smoothDeltaTime;
    for (const Touch& t : TouchInput::touches) {
        const bool leftHalf = t.position.x < static_cast<float>(halfWidth);
        switch (t.phase) {
            case TouchPhase::Began:
                if (t.position.x >= jumpButtonMin.x && t.position.x <= jumpButtonMax.x &&
                    t.position.y >= jumpButtonMin.y && t.position.y <= jumpButtonMax.y &&
                    jumpButtonMax.x > jumpButtonMin.x) {
                    jump = true;
                } else if (leftHalf) {
                    lFingerID = t.fingerId;
                    lFingerCenter = t.position;
                    movePad.active = true;
                    moveOutline.active = true;
                    movePadPosition = t.position;
                    moveOutlinePosition = t.position;
                } else {
                    rFingerID = t.fingerId;
                }
                break;
            case TouchPhase::Moved:
                if (leftHalf && t.fingerId == lFingerID) {
                    mDiff = t.position - lFingerCenter;
                    const float len = glm::length(mDiff);
                    const Vec2 dir = len > 0.f ? mDiff / len : Vec2(0);
                    lFingerInput = dir * std::min(len * 100.f / moveStickDiff, 100.f) / 100.f;
                    movePadPosition = moveOutlinePosition + lFingerInput * 100.f;
                } else if (!leftHalf && t.fingerId == rFingerID) {
                    rFingerInput = t.deltaPosition * sdt;
                }
                break;
            case TouchPhase::Ended:
            case TouchPhase::Canceled:
                if (t.fingerId == lFingerID) {
                    resetPad();
                    lFingerID = -1;
                    lFingerInput = Vec2(0);
                }
                if (t.fingerId == rFingerID) {
                    rFingerID = -1;
                    rFingerInput = Vec2(0);
                }
                break;
            case TouchPhase::Stationary:
                break;
        }
    }
}

Vec2 PlayerMovement::controlsStep() {
    const int mode = DataSystem::GetControllingMode();
    const float sdt = gameTime().smoothDeltaTime;
    Vec2 m(0);
    if (mode == 1 || mode == 2) {
        if (!TouchInput::touches.empty()) {
            rFingerInput = ports::input().takeDragDelta() * sdt;
            applyLook(rFingerInput);
        } else if (mode == 1) {
            if (RaftJoystick::Singleton)
                RaftJoystick::Singleton->ResetJoystick();
            else
                RaftJoystick::inputDir = Vec3(0);
        } else {
            if (ArrayController::Singleton)
                ArrayController::Singleton->Reset();
            else
                ArrayController::moveVec = Vec2(0);
        }
        m = mode == 1 ? Vec2(RaftJoystick::inputDir.x, RaftJoystick::inputDir.z)
                      : Vec2(ArrayController::moveVec.y, ArrayController::moveVec.x);
    } else {
        touchSplitScreen();
        applyLook(rFingerInput);
        m = lFingerInput;
    }
    // Keys, mouse and game controller come on top of whichever scheme is chosen.
    if (KeyboardController* k = KeyboardController::Singleton) {
        applyLook(k->takeLookInput(gameTime().deltaTime));
        m += k->moveInput();
    }
    return glm::clamp(m, Vec2(-1.f), Vec2(1.f));
}

// ---------------------------------------------------------------------------------------------
// Frame step

float PlayerMovement::ladderTop(const GameObject* ladder) const {
    float top = -1e30f;
    bool any = false;
    for (const MeshRenderer* r : ladder->getComponentsInChildren<MeshRenderer>()) {
        if (!r->mesh) continue;
        const Transform* t = r->transform();
        const Vec3 mn = r->mesh->boundsMin, mx = r->mesh->boundsMax;
        for (int i = 0; i < 8; ++i) {
            const Vec3 corner((i & 1) ? mx.x : mn.x, (i & 2) ? mx.y : mn.y, (i & 4) ? mx.z : mn.z);
            top = std::max(top, t->transformPoint(corner).y);
            any = true;
        }
    }
    if (!any) {
        // No model: the colliders stand in for it.
        for (const Collider* col : ladder->getComponentsInChildren<Collider>()) {
            if (col->isTrigger) continue;
            Vec3 mn, mx;
            col->worldBounds(mn, mx);
            top = std::max(top, mx.y);
            any = true;
        }
    }
    return any ? top : ladder->transform().position().y;
}

bool PlayerMovement::findClimbOut(const Vec3& dir, Vec3& standAt) const {
    const CharacterController* mover = ch.get();
    if (!mover) return false;
    const Vec3 p = transform()->position();
    Physics& physics = engine().physics;
    for (const float turn : {0.f, kClimbSideAngle, -kClimbSideAngle}) {
        const Vec3 d = math::angleAxis(turn, math::Up) * dir;
        RaycastHit side;
        if (!physics.raycast(Vec3(p.x, 0.f, p.z), d, side, mover->radius + kClimbReach, kClimbEdgeMask))
            continue;
        const Vec3 over = side.point + d * kClimbLedgeIn;
        RaycastHit top;
        if (!physics.raycast(Vec3(over.x, kClimbHighestLedge + 0.4f, over.z), Vec3(0, -1, 0), top,
                             kClimbHighestLedge + 0.4f - kClimbLowestLedge, kClimbBlockMask))
            continue;
        if (top.point.y > kClimbHighestLedge || top.point.y < kClimbLowestLedge) continue;
        // Room on the deck: nothing at knee or head height between the swimmer and the spot, and
        // head room above it.
        const Vec3 flatTo(over.x - p.x, 0.f, over.z - p.z);
        const float flatLen = glm::length(flatTo);
        bool blocked = false;
        for (const float h : {0.35f, 1.1f}) {
            RaycastHit in;
            const Vec3 from(p.x, top.point.y + h, p.z);
            if (flatLen > 1e-4f &&
                physics.raycast(from, flatTo / flatLen, in, flatLen + mover->radius, kClimbBlockMask))
                blocked = true;
        }
        RaycastHit head;
        if (physics.raycast(top.point + Vec3(0, 0.05f, 0), math::Up, head, mover->height, kClimbBlockMask))
            blocked = true;
        if (blocked) continue;
        standAt = Vec3(over.x, top.point.y + mover->height * 0.5f + mover->skinWidth + 0.08f, over.z);
        return true;
    }
    return false;
}

bool PlayerMovement::climbOutStep(float dt) {
    CharacterController* mover = ch.get();
    climbOutLeft_ -= dt;
    if (!mover || climbOutLeft_ <= 0.f) {
        climbOutLeft_ = 0.f;
        return false;
    }
    const Vec3 p = transform()->position();
    const Vec3 flat(climbOutTarget_.x - p.x, 0.f, climbOutTarget_.z - p.z);
    const float flatLen = glm::length(flat);
    Vec3 motion(0);
    if (p.y < climbOutTarget_.y - 0.01f) {
        // Up first, along the tile's side, with a little lean toward the deck.
        motion = Vec3(0, kClimbUpSpeed, 0) + (flatLen > 1e-4f ? flat / flatLen * 0.3f : Vec3(0));
    } else if (flatLen > 0.05f) {
        motion = flat / flatLen * std::min(kClimbOverSpeed, flatLen / std::max(dt, 1e-4f));
    } else {
        climbOutLeft_ = 0.f;
        return false;
    }
    velocityJ = Vec3(0);
    moveDir = motion;
    mover->move(motion * dt);
    return true;
}

void PlayerMovement::Update() {
    if (Main::FixedTimeScale == 0.f) {
        KeyboardController::pointerLockWanted = false;
        return;
    }
    KeyboardController::pointerLockWanted = true;
    Transform& body = *transform();
    Camera* cam = c.get();
    CharacterController* mover = ch.get();
    const float dt = gameTime().deltaTime;
    const float sdt = gameTime().smoothDeltaTime;

    // 1. The camera hangs on the body's up axis.
    if (cam) cam->transform()->setPosition(body.position() + body.up() * camOfsUp);

    // 2. Controls: look angles and the move input in world space.
    moveDir = Vec3(0);
    moveInput_ = controlsStep();
    moveDir = body.rotation() * Vec3(moveInput_.x, 0.f, moveInput_.y);

    // 3-4. Keep the angles in range.
    rotX = wrap180(rotX);
    rotY = wrap180(rotY);
    rotY = std::clamp(rotY, minimumY, maximumY);

    // 5. Ease body and camera toward the look angles.
    const float k = std::min(slerpSpeed * 60.f * dt, 1.f);
    body.setRotation(math::slerp(body.rotation(), math::euler(rotY, rotX, 0.f), k));
    if (cam)
        cam->transform()->setRotation(
            math::slerp(cam->transform()->rotation(), math::euler(-rotY, rotX, 0.f), k));

    // 6.
    if (jmpTime > 0.f) jmpTime -= dt;

    // 7. Speed by what the player is doing and holding.
    float speed = 0.f;
    if (glm::dot(moveDir, moveDir) > 0.01f) {
        if (isInWater())
            speed = swimSpeed;
        else if (!PlayerSystem::Singleton || PlayerSystem::Singleton->hasActiveItem())
            speed = walkSpeed_withItem;
        else
            speed = walkSpeed_withoutItem;
        moveDir *= speed;
    }

    // 8.
    std::erase_if(ladders, [](const Ref<GameObject>& l) { return !l || l->isPendingDestroy(); });

    // A swimmer pressing forward against a deck's edge climbs out instead of swimming.
    if (!isClimbingOut() && moveInput_.y > 0.1f && ladders.empty() && isInWater()) {
        const Vec3 flat = math::normalizeSafe(Vec3(moveDir.x, 0.f, moveDir.z));
        if (glm::dot(flat, flat) > 0.5f && findClimbOut(flat, climbOutTarget_)) climbOutLeft_ = kClimbMaxTime;
    }
    if (isClimbingOut()) {
        if (climbOutStep(dt)) {
            jump = false;
            timeNotGrounded = 0.f;
            return;
        }
        velocityJ = Vec3(0);
    }

    // 9. Vertical motion.
    const bool grounded = mover && mover->isGrounded();
    if (jmpTime > 0.f) {
        const float f = jmpTimeS > 0.f ? jmpTime / jmpTimeS : 0.f;
        moveDir = jmpVel * f * f * 5.f - Vec3(0, 1, 0);
        if (grounded) jmpTime = 0.f;
    } else if (ladders.empty()) {
        const Vec3 v = mover ? mover->velocity() : Vec3(0);
        if (grounded) {
            doubleJump = false;
            if (jump && jumpingEnabled)
                velocityJ = Vec3(v.x / 3.f, jumpSpeed, v.z / 3.f);
            else
                velocityJ = Vec3(0);
        } else {
            if (!doubleJump && jump && doubleJumpingEnabled) {
                velocityJ = Vec3(v.x / 3.f, jumpSpeed, v.z / 3.f);
                doubleJump = true;
            }
            velocityJ.y += gravity.y * sdt;
        }
        moveDir += velocityJ;
        moveDir += gravity;
    } else {
        float t = moveInput_.y, u = moveInput_.x;
        const float len = std::sqrt(t * t + u * u);
        if (len != 0.f) {
            t /= len;
            u /= len;
        }
        GameObject* L = ladders.front().get();
        Vec3 flatFwd = body.forward();
        flatFwd.y = 0.f;
        flatFwd = math::normalizeSafe(flatFwd);
        const float d = glm::dot(L->transform().right(), flatFwd);
        if (ladders.size() == 1 && body.position().y > ladderTop(L) + kWalkOffAboveLadder) {
            // Over the top: walk off level.
            const float oldLen = glm::length(moveDir);
            Vec3 flat(moveDir.x, 0.f, moveDir.z);
            moveDir = math::normalizeSafe(flat) * oldLen;
        } else if (t >= 0.f || !grounded) {
            moveDir = math::Up * t + L->transform().up() * (d < 0.f ? -u : u);
            if (std::fabs(t) > 0.1f || std::fabs(u) > 0.1f)
                if (sound()) sound()->OnPlayerWalking(GroundType::WoodRaft, 1.f);
        } else {
            moveDir += gravity;
        }
        if (jump) {
            jmpTime = jmpTimeS = 0.5f;
            jmpVel = -body.forward();
        }
    }

    // 10.
    if (mover) mover->move(moveDir * sdt);

    // 11. Footsteps and landings.
    if (mover && mover->isGrounded()) {
        if (timeNotGrounded > 0.05f) {
            if (sound()) sound()->OnPlayerLanded(groundType);
        } else if (speed > 0.5f) {
            if (sound()) sound()->OnPlayerWalking(groundType, speed);
        }
        timeNotGrounded = 0.f;
    } else {
        timeNotGrounded += dt;
    }

    // 12.
    jump = false;
}

void PlayerMovement::OnDisable() {
    // Nobody to steer: the pointer is free.
    KeyboardController::pointerLockWanted = false;
}

void PlayerMovement::LateUpdate() {
    // Falling in, not wading in: a splash where the body went under the surface.
    const bool under = transform()->position().y < kLowestDryHeight;
    if (under && !wasUnder_ && ch && ch->velocity().y < -kSplashFallSpeed)
        Splash::At(transform()->position(), 1.f);
    wasUnder_ = under;
    UpdatePozition();
}

void PlayerMovement::UpdatePozition() {
    if (isInWater()) return;
    if (const Camera* cam = c.get()) pozition = cam->transform()->position();
}
