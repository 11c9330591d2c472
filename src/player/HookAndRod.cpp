#include "player/HookAndRod.h"

#include <algorithm>
#include <cmath>

#include "core/ports/InputState.h"
#include "core/ports/MeleeTarget.h"
#include "core/ports/Notices.h"
#include "engine/Engine.h"
#include "engine/Tr.h"
#include "environment/Splash.h"
#include "items/InventorySystem.h"
#include "items/Item.h"
#include "player/FishingRodFloater.h"
#include "player/HookLogic.h"
#include "player/PlayerSystem.h"
#include "sound/SoundSystem.h"

namespace {

constexpr float kHookFlySpeed = 4.f;      // along the hook's travel axis, units per second
constexpr float kHookPullSpeed = 2.f;     // toward the player, units per second
constexpr float kHookReachedHand = 0.5f;  // horizontal distance at which the hook is back
constexpr float kHookEase = 0.1f;         // of the way to the target attitude, each frame
constexpr float kRodBackSpeed = -250.f;   // degrees per second while swinging back
constexpr float kRodForwardSpeed = 120.f;
constexpr float kRodSwingLimit = -70.f;
constexpr float kFishModelScale = 8.f;
constexpr int kTenchChance = 51;           // of 100: the fish model hung from the float is a tench
constexpr int kCodChance = 51;             // of 100: the fish added is a cod
constexpr float kHookFloatHeight = 0.02f;  // a landed hook rides at the surface, not under it
constexpr float kHookSplash = 0.35f;       // a fist-sized plop
constexpr float kHookSharkReach = 0.5f;    // a landing this close to the shark's body strikes it
constexpr float kMaxAimTurn = 60.f;        // degrees a throw may turn in toward the crosshair
constexpr int kMaxFlightFrames = 4000;
constexpr int kLinePoints = 16;
constexpr float kLineSagFlying = 0.03f;   // of the line's length: nearly taut while it runs out
constexpr float kLineSagResting = 0.08f;  // slack while the hook or float lies on the water
constexpr float kLineMaxSag = 0.8f;       // a flight that never comes down is not followed

// One frame of the hook's flight. The second term is added once a frame, on purpose: it shapes
// the arc.
void flyStep(Vec3& pos, Quat& rot, const Quat& tg, float& flyTime, const Vec3& downForce, float dt) {
    flyTime += dt;
    pos = pos - (rot * Vec3(1, 0, 0)) * kHookFlySpeed * dt + downForce * flyTime;
    rot = math::slerp(rot, tg, kHookEase);
}

// The attitude in which the hook travels along `dir` (its travel axis is its negative right axis).
Quat travelRotation(const Vec3& dir) {
    return math::lookRotation(dir, math::Up) * math::angleAxis(90.f, math::Up);
}

SoundSystem* sound() {
    return SoundSystem::Singleton;
}
void setFrac(float f) {
    ports::notices().setHoldCircle(f);
}
void setActive(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->setActive(on);
}
Collider* colliderOf(GameObject* o) {
    return o ? o->getComponentInChildren<Collider>(true) : nullptr;
}
}  // namespace

HookAndRod::~HookAndRod() = default;

void HookAndRod::Awake() {
    Singleton = this;
}

FishingRodFloater* HookAndRod::floater() const {
    GameObject* f = fishingRodFloater.get();
    return f ? f->getComponent<FishingRodFloater>() : nullptr;
}

Transform* HookAndRod::fishingRodEnd() const {
    const PlayerSystem* ps = PlayerSystem::Singleton;
    GameObject* rod = ps ? ps->cam_fishingRod.get() : nullptr;
    if (!rod) return nullptr;
    return rod->transform().childCount() > 0 ? rod->transform().child(0) : &rod->transform();
}

HookLogic* HookAndRod::getHookLogic() const {
    GameObject* h = activeHook.get();
    return h ? h->getComponent<HookLogic>() : nullptr;
}

bool HookAndRod::isHookInLootingMode() const {
    const PlayerSystem* ps = PlayerSystem::Singleton;
    return ps && ps->isHookInLootingMode();
}

float HookAndRod::getHookYaw() const {
    const GameObject* h = activeHook.get();
    return h ? h->transform().eulerAngles().y : 0.f;
}

Vec3 HookAndRod::getHookPosition() const {
    const GameObject* h = activeHook.get();
    return h ? h->transform().position() : Vec3(0);
}

void HookAndRod::onItemRemoved(Item* it) {
    if (HookLogic* l = getHookLogic()) l->onItemRemoved(it);
}

GameObject* HookAndRod::createHookLineRenderer() {
    GameObject* o = scene().createObject("ViewLineRenderer");
    auto* lr = o->addComponent<LineRenderer>();
    lr->width = 0.015f;
    lr->setPositionCount(kLinePoints);
    // Without a line material of the scene's, a plain grey one.
    lr->color = mat_line ? mat_line->color : Vec4(0.5f, 0.5f, 0.5f, 1.f);
    return o;
}

void HookAndRod::showLineRenderer() {
    if (!hookLine) {
        hookLine.reset(createHookLineRenderer());
        hookLineLR.reset(hookLine->getComponent<LineRenderer>());
    }
    hookLine->setActive(true);
}

void HookAndRod::hideLine() {
    setActive(hookLine, false);
}

void HookAndRod::setLine(const Vec3& a, const Vec3& b, float sag) {
    LineRenderer* lr = hookLineLR.get();
    if (!lr) return;
    // A rope hangs: a shallow curve under the straight line, deepest in the middle.
    const float len = glm::length(b - a);
    const float dip = std::min(sag * len, kLineMaxSag);
    lr->setPositionCount(kLinePoints);
    for (int i = 0; i < kLinePoints; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(kLinePoints - 1);
        lr->setPosition(i, glm::mix(a, b, t) - math::Up * (dip * 4.f * t * (1.f - t)));
    }
}

void HookAndRod::hideAll() {
    setActive(fishingRodFloater, false);
    hideLine();
    setActive(activeHook, false);
    // The float is gone from the sea: the next press casts anew instead of reeling in nothing.
    bDuringFishing = false;
}

// ---------------------------------------------------------------------------------------------
// Use events

void HookAndRod::OnUseHeld(float holdTime) {
    PlayerSystem* ps = PlayerSystem::Singleton;
    if (!ps) return;
    const bool hook = ps->activeItem == ItemType::Hook && ps->hookState == HookState::InHand;
    const bool rod = ps->activeItem == ItemType::FishingRod && !bDuringFishing &&
                     (ps->hookState == HookState::FlyingToTarget ||
                      ps->hookState == HookState::WaitForReleaseBeforeReturningToHand);
    if (hook || rod) ps->updateHoldTime(holdTime);
}

void HookAndRod::OnUseEnd(float holdTime) {
    PlayerSystem* ps = PlayerSystem::Singleton;
    if (ps && ps->activeItem == ItemType::Hook && ps->hookState == HookState::InHand) throwHook(holdTime);
}

void HookAndRod::throwHook(float holdTime) {
    PlayerSystem* ps = PlayerSystem::Singleton;
    GameObject* inHand = ps->cam_hook.get();
    if (!inHand) {
        debugLog().debug("Hook: there is no hook model to throw");
        return;
    }
    ps->updateHoldTime(holdTime);
    if (sound()) sound()->OnThrowGeneric();
    ps->hookState = HookState::FlyingToTarget;

    if (!activeHook) {
        GameObject* h = Instantiate(*inHand);
        h->name = "ThrownHook";
        // The copy flies in the world: drawn with it, not over it like the hand.
        for (MeshRenderer* r : h->getComponentsInChildren<MeshRenderer>(true)) {
            r->viewModel = false;
            r->castShadows = true;
        }
        if (!h->getComponent<HookLogic>()) h->addComponent<HookLogic>();
        activeHook.reset(h);
    }
    GameObject* h = activeHook.get();
    h->setActive(true);
    showLineRenderer();
    inHand->setActive(false);

    if (Collider* c = colliderOf(h)) c->setEnabled(false);
    h->transform().setParent(nullptr, true);
    hookFlyTime = -0.1f - ps->holdFrac;
    aimFlight(*h, inHand->transform());
    hookOutHintThisThrow_ = false;
}

void HookAndRod::tellHookIsOut() {
    if (!hookOutHintThisThrow_) {
        // Three throws are enough to learn it; after that the hint would only nag.
        if (hookOutHintsGiven >= kHookOutHints) return;
        ++hookOutHintsGiven;
        hookOutHintThisThrow_ = true;
    }
    ports::notices().showNotification(tr("先把钩子收回来，\n才能换手里的东西。"));
}

// The hand holds the hook off to the right and turned inward, so a throw straight along it
// would land well off the crosshair. The flight keeps the hand's upward tilt and starts at the
// hand, but is turned so that it comes down on the line under the crosshair.
void HookAndRod::aimFlight(GameObject& hook, const Transform& hand) {
    const Vec3 start = hand.position();
    const Vec3 handDir = -hand.right();
    const float elev = std::asin(std::clamp(handDir.y, -1.f, 1.f));
    const Camera* cam = engine().mainCamera.get();
    const Vec3 eye = cam ? cam->transform()->position() : start;
    Vec3 fwd = cam ? cam->transform()->forward() : handDir;
    fwd = math::normalizeSafe(Vec3(fwd.x, 0.f, fwd.z));
    if (glm::dot(fwd, fwd) < 0.5f) fwd = math::normalizeSafe(Vec3(handDir.x, 0.f, handDir.z));
    if (glm::dot(fwd, fwd) < 0.5f) fwd = Vec3(0, 0, 1);
    const Vec3 right = glm::cross(math::Up, fwd);

    // How far the flight carries, measured along the ground: the same whichever way it is turned.
    auto launch = [elev](const Vec3& flatDir) {
        return flatDir * std::cos(elev) + math::Up * std::sin(elev);
    };
    Vec3 pos = start;
    Quat rot = travelRotation(launch(fwd));
    const Quat tg = travelRotation(fwd);
    float flyTime = hookFlyTime;
    const float dt = std::max(gameTime().deltaTime, 1e-3f);
    for (int i = 0; i < kMaxFlightFrames && pos.y >= 0.f; ++i)
        flyStep(pos, rot, tg, flyTime, hookDownForce, dt);
    const float reach = glm::length(Vec2(pos.x - start.x, pos.z - start.z));

    // Turn in by the angle at which the hand's sideways offset closes over that reach.
    const float side = glm::dot(start - eye, right);
    float turn = 0.f;
    if (reach > 1e-3f)
        turn = std::clamp(math::Rad2Deg * std::asin(std::clamp(side / reach, -1.f, 1.f)), -kMaxAimTurn,
                          kMaxAimTurn);
    const Vec3 dir = math::angleAxis(-turn, math::Up) * fwd;
    hook.transform().setPositionAndRotation(start, travelRotation(launch(dir)));
    tgQ = travelRotation(dir);
}

bool HookAndRod::hitSharkAt(const Vec3& where) {
    for (Collider* c :
         engine().physics.overlapSphere(where, kHookSharkReach, 1 << PlayerSystem::kSharkLayer)) {
        // The body colliders sit on the shark itself, its children or its grandchildren.
        const Transform* t = &c->gameObject()->transform();
        for (int up = 0; up < 3 && t; ++up, t = t->parent())
            if (IMeleeTarget* shark = t->gameObject()->getComponent<IMeleeTarget>()) {
                shark->onPlayerHit(ItemType::Hook);
                return true;
            }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Frame steps

void HookAndRod::frameStep() {
    PlayerSystem* ps = PlayerSystem::Singleton;
    if (!ps) return;
    const bool press = ports::input().useDownThisFrame;
    if (ps->activeItem == ItemType::Hook) hookStep(press);
    if (ps->activeItem == ItemType::FishingRod) rodStep(press);
}

void HookAndRod::hookStep(bool press) {
    PlayerSystem* ps = PlayerSystem::Singleton;
    GameObject* h = activeHook.get();
    const float dt = gameTime().deltaTime;
    switch (ps->hookState) {
        case HookState::FlyingToTarget: {
            if (!h) {
                ps->hookState = HookState::InHand;
                break;
            }
            Transform& t = h->transform();
            if (t.position().y < 0.f) {
                ps->hookState = HookState::AtTarget;
                const Vec3 landed(t.position().x, 0.f, t.position().z);
                t.setPosition(Vec3(landed.x, kHookFloatHeight, landed.z));
                Splash::At(landed, kHookSplash);
                // A hook that comes down on the shark strikes it where it lands.
                if (!hitSharkAt(landed)) ps->doMeleeAttack();
                break;
            }
            Vec3 pos = t.position();
            Quat rot = t.rotation();
            flyStep(pos, rot, tgQ, hookFlyTime, hookDownForce, dt);
            t.setPositionAndRotation(pos, rot);
            break;
        }
        case HookState::AtTarget:
            if (!press) break;
            setFrac(0.f);
            if (Collider* c = colliderOf(h)) c->setEnabled(true);
            ps->hookState = HookState::ReturningToHand;
            if (sound()) sound()->OnRopeSound();
            break;
        case HookState::ReturningToHand: {
            const Camera* cam = engine().mainCamera.get();
            if (!h || !cam) {
                ps->hookState = HookState::InHand;
                break;
            }
            Transform& t = h->transform();
            Vec3 d = t.position() - cam->transform()->position();
            d.y = 0.f;
            const float len = glm::length(d);
            if (len > 1e-6f)
                t.setRotation(math::slerp(t.rotation(),
                                          math::lookRotation(d, math::Up) * math::angleAxis(90.f, math::Up),
                                          kHookEase));
            if (len < kHookReachedHand) {
                if (Collider* c = colliderOf(h)) c->setEnabled(false);
                if (HookLogic* l = h->getComponent<HookLogic>()) {
                    std::vector<Ref<Item>> items;
                    items.swap(l->pickedUp);
                    for (const Ref<Item>& r : items)
                        if (Item* it = r.get();
                            it && !it->gameObject()->isPendingDestroy() && InventorySystem::Singleton)
                            InventorySystem::Singleton->pickupItem(it);
                }
                hideLine();
                h->setActive(false);
                setActive(ps->cam_hook, true);
                ps->hookState = HookState::InHand;
            } else {
                t.setPosition(t.position() - d / len * dt * kHookPullSpeed);
            }
            break;
        }
        default:
            break;
    }
}

void HookAndRod::turnRod(float deg) {
    PlayerSystem* ps = PlayerSystem::Singleton;
    ps->curFishingRot += deg;
    if (GameObject* rod = ps->cam_fishingRod.get()) rod->transform().rotate({deg, 0.f, 0.f});
}

void HookAndRod::rodStep(bool press) {
    PlayerSystem* ps = PlayerSystem::Singleton;
    FishingRodFloater* fl = floater();
    GameObject* floatObj = fishingRodFloater.get();
    const float dt = gameTime().deltaTime;
    switch (ps->hookState) {
        case HookState::InHand:
            if (!press) break;
            if (sound()) {
                sound()->OnRopeSound();
                sound()->OnThrowGeneric();
            }
            ps->hookState = HookState::FlyingToTarget;
            if (bDuringFishing && fl) {
                setFrac(0.f);
                fl->onTakeOut();
                savedPos = floatObj->transform().position();
                if (fl->hasFish()) {
                    GameObject* model =
                        (engine().random.range(0, 100) < kTenchChance ? ps->cam_fish2 : ps->cam_fish).get();
                    if (model) {
                        GameObject* f = Instantiate(*model, &floatObj->transform());
                        f->transform().setLocalPositionAndRotation(Vec3(0), Quat(1, 0, 0, 0));
                        f->transform().setLocalScale(Vec3(kFishModelScale));
                        for (MeshRenderer* r : f->getComponentsInChildren<MeshRenderer>(true))
                            r->viewModel = false;
                        f->setActive(true);
                        fl->fish.reset(f);
                    }
                }
            } else {
                // A new cast is measured from this press. The held event of the press's own frame
                // can come while the rod is still idle and is not counted, so without this a tap
                // would cast with the strength of the cast before.
                ps->updateHoldTime(0.f);
                if (fl) {
                    if (GameObject* old = fl->fish.get()) Destroy(old);
                    fl->fish.reset();
                }
            }
            break;
        case HookState::FlyingToTarget: {
            turnRod(kRodBackSpeed * dt);
            Transform* tip = fishingRodEnd();
            if (bDuringFishing && floatObj && tip)
                floatObj->transform().setPosition(
                    math::lerp(savedPos, tip->position(), ps->curFishingRot / kRodSwingLimit));
            if (ps->curFishingRot >= kRodSwingLimit) break;
            if (bDuringFishing) {
                ps->hookState = HookState::ReturningToHand;
                if (fl && fl->hasFish()) {
                    if (engine().random.range(0, 100) < kCodChance) {
                        if (InventorySystem::Singleton)
                            InventorySystem::Singleton->addItem(ItemType::CodFish, 1, false);
                        ports::notices().showNotification(tr("你钓到了一条鳕鱼！\n它现在在你的库存中。"));
                    } else {
                        if (InventorySystem::Singleton)
                            InventorySystem::Singleton->addItem(ItemType::TenchFish, 1, false);
                        ports::notices().showNotification(tr("你钓到了一条鱼！\n它现在在你的库存中。"));
                    }
                } else {
                    ports::notices().showNotification(tr("对不起，这次没有鱼。\n再试一次！"));
                }
                bDuringFishing = false;
                setActive(fishingRodFloater, false);
                hideLine();
            } else {
                ps->hookState = HookState::WaitForReleaseBeforeReturningToHand;
            }
            break;
        }
        case HookState::WaitForReleaseBeforeReturningToHand: {
            if (ps->bUseHeld) break;
            ps->hookState = HookState::ReturningToHand;
            bDuringFishing = true;
            if (floatObj && fl) {
                if (Transform* tip = fishingRodEnd()) floatObj->transform().setPosition(tip->position());
                floatObj->setActive(true);
                fl->ResetFloater();
                Vec3 fwd(0, 0, 1);
                if (const Camera* cam = engine().mainCamera.get()) fwd = cam->transform()->forward();
                fwd.y = 0.f;
                fwd = math::normalizeSafe(fwd);
                fl->velocity = fwd * (2.f * ps->holdFrac + 0.5f);
            }
            showLineRenderer();
            break;
        }
        case HookState::ReturningToHand:
            turnRod(kRodForwardSpeed * dt);
            if (ps->curFishingRot >= 0.f) ps->hookState = HookState::FishingRod_FlyingToTarget;
            break;
        case HookState::FishingRod_FlyingToTarget:
            if (!fl || fl->isInWater()) ps->hookState = HookState::InHand;
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Late step: the line follows hand and hook (or rod tip and float)

void HookAndRod::LateUpdate() {
    lateStep();
}

void HookAndRod::lateStep() {
    // The player system calls this too; once a frame is enough.
    if (lateFrame_ == gameTime().frameCount) return;
    lateFrame_ = gameTime().frameCount;
    const PlayerSystem* ps = PlayerSystem::Singleton;
    if (!ps) return;
    if (ps->activeItem == ItemType::Hook) hookLateStep();
    if (ps->activeItem == ItemType::FishingRod) rodLateStep();
}

void HookAndRod::hookLateStep() {
    const PlayerSystem* ps = PlayerSystem::Singleton;
    const GameObject* h = activeHook.get();
    const GameObject* inHand = ps->cam_hook.get();
    if (!hookLineLR || !h || !inHand) return;
    const HookState s = ps->hookState;
    // From the hand (its model stays hidden while the hook is out) to the hook.
    if (s == HookState::FlyingToTarget || s == HookState::ReturningToHand || s == HookState::AtTarget)
        setLine(h->transform().position(), inHand->transform().position(),
                s == HookState::AtTarget ? kLineSagResting : kLineSagFlying);
}

void HookAndRod::rodLateStep() {
    const GameObject* line = hookLine.get();
    GameObject* floatObj = fishingRodFloater.get();
    Transform* tip = fishingRodEnd();
    if (line && line->activeSelf() && floatObj && tip)
        setLine(tip->position(), floatObj->transform().position(),
                floater() && floater()->isInWater() ? kLineSagResting : kLineSagFlying);
    if (FishingRodFloater* fl = floater(); fl && tip)
        if (GameObject* f = fl->fish.get()) {
            f->transform().lookAt(tip->position());
            f->transform().rotate({0.f, -90.f, 0.f});
        }
}
