#pragma once
#include <array>
#include <functional>
#include <optional>
#include <string_view>

#include "core/SceneSingleton.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "kinds/ItemType.h"

// What a key, a mouse button or a game-controller button can do in the game. The window maps
// its keys (by scancode) and buttons to these; everything after that is the game's.
enum class InputAction : int {
    MoveForward,
    MoveBack,
    MoveLeft,
    MoveRight,
    Jump,
    Use,
    Rotate,
    PrevElement,
    NextElement,
    // The item windows: each key opens its window in play and closes it again.
    Inventory,
    Crafting,
    ItemShop,
    // Esc and the pad's start button: the window in front closes, else the game menu opens or
    // closes. Fixed to those keys.
    Menu,
    QuickSlot1,
    QuickSlot2,
    QuickSlot3,
    QuickSlot4,
    QuickSlot5,
    QuickSlot6,
    // Developer picture keys (only with --dev).
    DevScreenshot,
    DevFreeze,
    DevResume,
    Count
};
constexpr int kInputActionCount = static_cast<int>(InputAction::Count);
std::string_view inputActionName(InputAction a);
std::optional<InputAction> inputActionFromName(std::string_view name);

// Keyboard, mouse and game controller on top of the on-screen control schemes: held movement
// keys and sticks give a move input, mouse motion and the right stick a look input, and the
// buttons press the same handlers as the on-screen ones.
class KeyboardController : public ComponentT<KeyboardController>, public SceneSingleton<KeyboardController> {
public:
    // Look units (as the touch look gives them) per pixel of mouse motion, and per second of a
    // fully pushed look stick. Scene data.
    float mouseLookPerPixel = 0.005f;
    float stickLookPerSecond = 3.f;
    // Stick positions nearer the centre than this count as centred.
    float stickDeadZone = 0.15f;
    // Mouse and look stick look down when pushed up (the player's preference, read on Awake and
    // set by the controls screen).
    bool invertY = false;

    // The quick bar's item in slot n (1-based), or nothing when the bar has fewer slots. Set by
    // the scene once the quick bar exists.
    std::function<std::optional<ItemType>(int)> quickBarItem;

    ~KeyboardController() override;
    void Awake() override;
    void OnDestroy() override;

    // ---- Input from the platform ----
    void actionDown(InputAction a);
    void actionUp(InputAction a);
    bool isHeld(InputAction a) const { return held_[index(a)]; }
    bool wentDownThisFrame(InputAction a) const { return down_[index(a)]; }
    // Mouse motion in pixels (x right, y down as the window reports it).
    void mouseMotion(const Vec2& pixels) { mousePixels_ += pixels; }
    // Analog move (x sideways, y forward) from a stick or a script; kept until changed.
    void setAnalogMove(const Vec2& m) { analogMove_ = m; }
    // Look stick position (x right, y up), -1..1 each; kept until changed.
    void setAnalogLook(const Vec2& l) { analogLook_ = l; }
    // A look delta in look units, used once by the next frame (scripts).
    void addLookInput(const Vec2& units) { lookUnits_ += units; }
    // Drops everything held (focus lost, window hidden): nothing stays pressed.
    void releaseAll();

    // ---- What the movement reads each frame ----
    // Keys plus sticks, each axis within -1..1.
    Vec2 moveInput() const;
    // This frame's look delta in look units (x turns right, y looks up); clears it.
    Vec2 takeLookInput(float dt);

    // Whether the pointer may be locked for mouse look: set by the movement every frame.
    static bool pointerLockWanted;

    // Puts the item of quick-bar slot num (1-based) in the hand when the bar has that many slots.
    void ProcessQuickInvAccessKey(int num);

    // End of the interface pass: "this frame" flags go.
    void endFrame() { down_.fill(false); }

private:
    static size_t index(InputAction a) { return static_cast<size_t>(a); }
    std::array<bool, kInputActionCount> held_{};
    std::array<bool, kInputActionCount> down_{};
    Vec2 mousePixels_{0};
    Vec2 analogMove_{0};
    Vec2 analogLook_{0};
    Vec2 lookUnits_{0};
    bool guiRegistered_ = false;
};
