#pragma once
#include <string>
#include <vector>

#include "player/KeyboardController.h"

class Prefs;

// The desktop key map: which key (by scancode, so the same places on any keyboard layout), mouse
// button or game-controller button does what. The player may rebind any action but the menu's;
// the choice is kept in the preferences under "key_" (keys and mouse) or "pad_" (controller) + the
// action's name.
namespace controls {

// Scancodes are USB HID usage ids (the numbers the window's keyboard events carry). Mouse buttons
// are numbered from kMouseButtonBase: + 1 left, + 2 middle, + 3 right.
constexpr int kMouseButtonBase = 1000;
constexpr int kScancodeMax = 511;
constexpr int kEscapeScancode = 41;

struct KeyBinding {
    InputAction action;
    int code;
};

// One row per action the player may rebind, in the order the README lists them.
const std::vector<KeyBinding>& defaultKeyMap();
// The code bound to an action now: the player's choice if stored, else the default. The menu is
// always Esc.
int boundCode(const Prefs& prefs, InputAction a);
// Every action bound to a code (a developer key may share a key with movement).
std::vector<InputAction> actionsForCode(const Prefs& prefs, int code);
// Stores the player's choice; false (nothing stored) for a code that is no key or button, for a
// key the game keeps for itself, and for the menu's action.
bool rebind(Prefs& prefs, InputAction a, int code);
bool validCode(int code);
std::string prefKeyFor(InputAction a);
// "W", "Space", "Mouse Left", ... for the key map listing.
std::string codeName(int code);
// Keys the game keeps for itself (Esc opens the menu, F11 the full screen): no action takes them.
bool isReservedKey(int code);
// The developer picture keys share keys with play on purpose; they are a group of their own.
bool isDevAction(InputAction a);
// The menu (Esc, the pad's start button) is no row of the map and cannot move.
bool isFixedAction(InputAction a);
// Actions that open and close windows rather than play: they still work while the interface has
// the keyboard (a window in front), only typing keeps them out.
bool isWindowAction(InputAction a);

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
// The layout's buttons past the d-pad (paddles, touchpad) are valid too.
constexpr int kPadButtonMax = 20;
struct PadBinding {
    InputAction action;
    PadButton button;
};
// The default controller buttons, one row per action that a button may do (the menu's start
// button is no row).
const std::vector<PadBinding>& padButtonMap();
int boundPadButton(const Prefs& prefs, InputAction a);
// Every action of a button; start is the menu.
std::vector<InputAction> actionsForPadButton(const Prefs& prefs, int button);
bool rebindPad(Prefs& prefs, InputAction a, int button);
std::string padPrefKeyFor(InputAction a);
// Start opens the menu and the guide button belongs to the system.
bool isReservedPadButton(int button);

// Forgets every choice of keys and controller buttons: the defaults apply again.
void resetBindings(Prefs& prefs);

// Mouse and right stick look the other way up and down when this preference is 1.
constexpr const char* kInvertYPref = "invert_y";

// A trigger pushed further than this counts as a pressed button.
constexpr float kTriggerPressed = 0.5f;
// The right trigger is the use button, the left one rotates.
constexpr InputAction kRightTriggerAction = InputAction::Use;
constexpr InputAction kLeftTriggerAction = InputAction::Rotate;

}  // namespace controls
