#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "player/KeyboardController.h"

class Prefs;

// The desktop key map: which key (by scancode, so the same places on any keyboard layout) or
// mouse button does what. The player may rebind any action; the choice is kept in the
// preferences under "key_" + the action's name.
namespace controls {

// Scancodes are USB HID usage ids (the numbers the window's keyboard events carry). Mouse buttons
// are numbered from kMouseButtonBase: + 1 left, + 2 middle, + 3 right.
constexpr int kMouseButtonBase = 1000;
constexpr int kScancodeMax = 511;

struct KeyBinding {
    InputAction action;
    int code;
};

// One row per action, in the order the README lists them.
const std::vector<KeyBinding>& defaultKeyMap();
// The code bound to an action now: the player's choice if stored, else the default.
int boundCode(const Prefs& prefs, InputAction a);
// Every action bound to a code (a developer key may share a key with movement).
std::vector<InputAction> actionsForCode(const Prefs& prefs, int code);
// Stores the player's choice; false (nothing stored) for a code that is no key or button.
bool rebind(Prefs& prefs, InputAction a, int code);
std::string prefKeyFor(InputAction a);
// "W", "Space", "Mouse Left", ... for the key map listing.
std::string codeName(int code);

// Game controller buttons (the standard controller layout) and axes.
enum class PadButton : int {
    A = 0,
    B = 1,
    X = 2,
    Y = 3,
    Back = 4,
    Guide = 5,
    Start = 6,
    LeftStick = 7,
    RightStick = 8,
    LeftShoulder = 9,
    RightShoulder = 10,
    DpadUp = 11,
    DpadDown = 12,
    DpadLeft = 13,
    DpadRight = 14,
};
struct PadBinding {
    InputAction action;
    PadButton button;
};
const std::vector<PadBinding>& padButtonMap();
// A trigger pushed further than this counts as a pressed button.
constexpr float kTriggerPressed = 0.5f;
// The right trigger is the use button, the left one rotates.
constexpr InputAction kRightTriggerAction = InputAction::Use;
constexpr InputAction kLeftTriggerAction = InputAction::Rotate;

}  // namespace controls

// Look speeds and dead zone of the keyboard controller.
void applyControlTuning(KeyboardController& kb);
