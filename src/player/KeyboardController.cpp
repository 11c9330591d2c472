/*
 * Collects presses, stick positions and mouse motion and hands them to the game. A press or
 * release is filtered through the held flags and then pushed at once to the on-screen buttons'
 * handlers, the player movement or the quick bar. Movement keys, sticks and mouse only change
 * stored state until moveInput and takeLookInput read it. The this-frame flags set by a press last
 * until the callback that Awake adds to the GUI pass clears them.
 */
#include "player/KeyboardController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/ports/GameScreens.h"
#include "engine/Engine.h"
#include "player/KeyMap.h"
#include "player/PlayerMovement.h"
#include "player/PlayerSystem.h"

bool KeyboardController::pointerLockWanted = false;

namespace {
// The flag is static and Awake does not touch it, so without this reset a new controller would
// inherit the old value.
const StaticReset kRegistered([] { KeyboardController::pointerLockWanted = false; });

// Indexed by InputAction, so the order must match the enum. A missing name still compiles and
// leaves an empty string at the end. The names are also part of the preference keys.
constexpr std::array<std::string_view, kInputActionCount> kNames = {
    "MoveForward", "MoveBack",      "MoveLeft",    "MoveRight",  "Jump",       "Use",
    "Rotate",      "PrevElement",   "NextElement", "Inventory",  "Crafting",   "ItemShop",
    "Menu",        "QuickSlot1",    "QuickSlot2",  "QuickSlot3", "QuickSlot4", "QuickSlot5",
    "QuickSlot6",  "DevScreenshot", "DevFreeze",   "DevResume",
};

ScreenButton windowButton(InputAction a) {
    switch (a) {
        case InputAction::Inventory:
            return ScreenButton::Inventory;
        case InputAction::Crafting:
            return ScreenButton::Crafting;
        case InputAction::ItemShop:
            return ScreenButton::ItemShop;
        default:
            return ScreenButton::Menu;
    }
}

// With dz 0.15, an input of 0.15 gives 0, 0.575 gives 0.425 / 0.85 = 0.5, and 1 gives 1; copysign
// makes negative values mirror this. dz must stay below 1.
float deadZone(float v, float dz) {
    if (std::fabs(v) <= dz) return 0.f;
    // Rescale so that just past the dead zone starts from 0, not from a jump.
    return (v - std::copysign(dz, v)) / (1.f - dz);
}
}  // namespace

std::string_view inputActionName(InputAction a) {
    const auto i = static_cast<size_t>(a);
    return i < kNames.size() ? kNames[i] : "";
}

std::optional<InputAction> inputActionFromName(std::string_view name) {
    for (size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<InputAction>(i);
    return std::nullopt;
}

KeyboardController::~KeyboardController() = default;

void KeyboardController::Awake() {
    (void)kRegistered;
    Singleton = this;
    invertY = engine().prefs.getInt(controls::kInvertYPref) != 0;
    if (!guiRegistered_) {
        guiRegistered_ = true;
        // OnDestroy does not remove the callback, so it holds a Ref and checks it instead of using
        // a bare this.
        Ref<KeyboardController> self(this);
        engine().guiPass.push_back([self] {
            if (KeyboardController* k = self.get()) k->endFrame();
        });
    }
}

void KeyboardController::OnDestroy() {
    releaseAll();
}

void KeyboardController::actionDown(InputAction a) {
    const size_t i = index(a);
    if (i >= held_.size() || held_[i]) return;  // key repeat
    held_[i] = true;
    down_[i] = true;
    IGameScreens& screens = ports::screens();
    switch (a) {
        case InputAction::Use:
            screens.pressButton(ScreenButton::Use, true);
            break;
        case InputAction::Rotate:
            screens.pressButton(ScreenButton::Rotate, true);
            break;
        case InputAction::PrevElement:
            screens.pressButton(ScreenButton::PrevElement, true);
            break;
        case InputAction::NextElement:
            screens.pressButton(ScreenButton::NextElement, true);
            break;
        case InputAction::Jump:
            if (!screens.pressButton(ScreenButton::Jump, true) && PlayerMovement::Singleton)
                PlayerMovement::Singleton->jump = true;
            break;
        case InputAction::Inventory:
        case InputAction::Crafting:
        case InputAction::ItemShop:
        case InputAction::Menu:
            // Windows open and close on the press; the release does nothing.
            screens.pressButton(windowButton(a), true);
            break;
        case InputAction::QuickSlot1:
        case InputAction::QuickSlot2:
        case InputAction::QuickSlot3:
        case InputAction::QuickSlot4:
        case InputAction::QuickSlot5:
        case InputAction::QuickSlot6:
            // QuickSlot1 gives 1 and QuickSlot6 gives 6, which holds only while the six stay
            // consecutive in the enum.
            ProcessQuickInvAccessKey(static_cast<int>(a) - static_cast<int>(InputAction::QuickSlot1) + 1);
            break;
        default:
            break;
    }
}

void KeyboardController::actionUp(InputAction a) {
    const size_t i = index(a);
    // A release without a press is dropped, which lets releaseAll call this for each action.
    if (i >= held_.size() || !held_[i]) return;
    held_[i] = false;
    IGameScreens& screens = ports::screens();
    switch (a) {
        case InputAction::Use:
            screens.pressButton(ScreenButton::Use, false);
            break;
        case InputAction::Rotate:
            screens.pressButton(ScreenButton::Rotate, false);
            break;
        case InputAction::Jump:
            // A tap shorter than a frame still jumps.
            if (!down_[i]) screens.pressButton(ScreenButton::Jump, false);
            break;
        default:
            break;
    }
}

void KeyboardController::releaseAll() {
    // Going through actionUp sends held Use and Rotate buttons their release. The sticks are
    // zeroed because their last position otherwise counts until it changes.
    for (int i = 0; i < kInputActionCount; ++i)
        actionUp(static_cast<InputAction>(i));
    analogMove_ = Vec2(0);
    analogLook_ = Vec2(0);
    mousePixels_ = Vec2(0);
}

Vec2 KeyboardController::moveInput() const {
    Vec2 m(0);
    if (isHeld(InputAction::MoveForward)) m.y += 1.f;
    if (isHeld(InputAction::MoveBack)) m.y -= 1.f;
    if (isHeld(InputAction::MoveRight)) m.x += 1.f;
    if (isHeld(InputAction::MoveLeft)) m.x -= 1.f;
    // Two keys at once go no faster than one.
    if (glm::length(m) > 1.f) m = glm::normalize(m);
    // Added after the keys are normalised, so the forward key plus a full forward stick makes 2
    // until the clamp brings it to 1. The clamp works per axis, so a diagonal can still be longer
    // than 1.
    m += Vec2(deadZone(analogMove_.x, stickDeadZone), deadZone(analogMove_.y, stickDeadZone));
    return glm::clamp(m, Vec2(-1.f), Vec2(1.f));
}

Vec2 KeyboardController::takeLookInput(float dt) {
    Vec2 l = lookUnits_;
    // The window reports y downward; looking up is +y here.
    const float ySign = invertY ? -1.f : 1.f;
    // Pixels are already a distance, so only the stick is scaled by dt: at the default rates 100
    // pixels give 0.5, and a full stick over 0.02 s gives 0.06.
    l += Vec2(mousePixels_.x, -mousePixels_.y * ySign) * mouseLookPerPixel;
    l += Vec2(deadZone(analogLook_.x, stickDeadZone), deadZone(analogLook_.y, stickDeadZone) * ySign) *
         stickLookPerSecond * dt;
    lookUnits_ = Vec2(0);
    mousePixels_ = Vec2(0);
    return l;
}

void KeyboardController::ProcessQuickInvAccessKey(int num) {
    // Calling an empty std::function throws, so a quick bar that is not set yet is tested for
    // first.
    if (!quickBarItem || num < 1) return;
    const std::optional<ItemType> it = quickBarItem(num);
    if (!it) return;
    if (PlayerSystem::Singleton) PlayerSystem::Singleton->chooseActiveItem(*it);
}
