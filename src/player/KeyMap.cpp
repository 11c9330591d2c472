/*
 * Answers which key, mouse button or controller button triggers which action, by laying the
 * player's stored choices over two built-in tables. Going from action to code reads the
 * preferences first and the table second; going from code to actions repeats that lookup for each
 * table row, so a moved action no longer answers to its default. Nothing is cached, so a rebind or
 * reset shows at the next lookup. The menu action has no row in either table and is special-cased
 * on both sides.
 */
#include "player/KeyMap.h"

#include <map>

#include "engine/Prefs.h"

namespace controls {

namespace {
// A few scancodes by name (USB HID usage ids).
enum Sc : int {
    A = 4,
    D = 7,
    E = 8,
    K = 14,
    Q = 20,
    R = 21,
    S = 22,
    W = 26,
    N1 = 30,
    N2 = 31,
    N3 = 32,
    N4 = 33,
    N5 = 34,
    N6 = 35,
    Space = 44,
    B = 5,
    C = 6,
    I = 12,
    F11 = 68,
};
}  // namespace

const std::vector<KeyBinding>& defaultKeyMap() {
    // Row order matters: actionsForCode returns its matches in this order, so S gives MoveBack
    // before DevFreeze.
    static const std::vector<KeyBinding> map = {
        {InputAction::MoveForward, W},
        {InputAction::MoveBack, S},
        {InputAction::MoveLeft, A},
        {InputAction::MoveRight, D},
        {InputAction::Jump, Space},
        {InputAction::Use, kMouseButtonBase + 1},
        {InputAction::Rotate, R},
        {InputAction::PrevElement, Q},
        {InputAction::NextElement, E},
        {InputAction::Inventory, I},
        {InputAction::Crafting, C},
        {InputAction::ItemShop, B},
        {InputAction::QuickSlot1, N1},
        {InputAction::QuickSlot2, N2},
        {InputAction::QuickSlot3, N3},
        {InputAction::QuickSlot4, N4},
        {InputAction::QuickSlot5, N5},
        {InputAction::QuickSlot6, N6},
        // Developer picture keys: they share S and R with movement, which is why they exist only
        // with --dev.
        {InputAction::DevScreenshot, K},
        {InputAction::DevFreeze, S},
        {InputAction::DevResume, R},
    };
    return map;
}

// The preference key holds the action's name, not its number, so a renamed action loses its stored
// choice while a renumbered one keeps it.
std::string prefKeyFor(InputAction a) {
    return "key_" + std::string(inputActionName(a));
}

bool validCode(int code) {
    // Accepts 1 to 511 and 1001 to 1005. Both 0 and the bare mouse base 1000 fail, which leaves 0
    // free to mean unbound.
    return (code > 0 && code <= kScancodeMax) || (code > kMouseButtonBase && code <= kMouseButtonBase + 5);
}

int boundCode(const Prefs& prefs, InputAction a) {
    // Checked ahead of the preferences, so a stored entry for the menu has no effect.
    if (a == InputAction::Menu) return kEscapeScancode;
    const std::string key = prefKeyFor(a);
    if (prefs.hasKey(key)) {
        const int c = prefs.getInt(key);
        // A damaged or hand-edited entry falls back to the default rather than unbinding the key.
        if (validCode(c) && !isReservedKey(c)) return c;
    }
    for (const KeyBinding& b : defaultKeyMap())
        if (b.action == a) return b.code;
    return 0;
}

std::vector<InputAction> actionsForCode(const Prefs& prefs, int code) {
    std::vector<InputAction> out;
    if (code == kEscapeScancode) out.push_back(InputAction::Menu);
    // Each row is resolved through boundCode instead of compared with its default. With only Jump
    // moved to K, code 44 finds nothing and code 14 finds Jump, then DevScreenshot.
    for (const KeyBinding& b : defaultKeyMap())
        if (boundCode(prefs, b.action) == code) out.push_back(b.action);
    return out;
}

bool rebind(Prefs& prefs, InputAction a, int code) {
    // A code that another action already uses is accepted; both actions then answer to it.
    if (!validCode(code) || isReservedKey(code) || isFixedAction(a) || a == InputAction::Count) return false;
    prefs.setInt(prefKeyFor(a), code);
    return true;
}

std::string codeName(int code) {
    static const std::map<int, std::string> names = {
        {Space, "Space"},    {40, "Return"},    {41, "Escape"}, {42, "Backspace"}, {43, "Tab"},
        {79, "Right"},       {80, "Left"},      {81, "Down"},   {82, "Up"},        {224, "Left Ctrl"},
        {225, "Left Shift"}, {226, "Left Alt"}, {39, "0"},
    };
    if (code > kMouseButtonBase) {
        static const char* const buttons[] = {"Mouse Left", "Mouse Middle", "Mouse Right", "Mouse X1",
                                              "Mouse X2"};
        // 1003 gives index 2, Mouse Right. 1006 gives index 5, past the array, and becomes Mouse
        // 6.
        const int i = code - kMouseButtonBase - 1;
        return i >= 0 && i < 5 ? buttons[i] : "Mouse " + std::to_string(code - kMouseButtonBase);
    }
    // Letters are consecutive from 4, so 26 becomes 'A' + 22, which is W.
    if (code >= 4 && code <= 29) return std::string(1, static_cast<char>('A' + code - 4));
    // Digits run from 1 to 9 here; 0 follows 9 at code 39, where this sum would give a colon, so
    // it sits in the table above.
    if (code >= 30 && code <= 38) return std::string(1, static_cast<char>('1' + code - 30));
    if (code >= 58 && code <= 69) return "F" + std::to_string(code - 57);
    auto it = names.find(code);
    return it != names.end() ? it->second : "Scancode " + std::to_string(code);
}

const std::vector<PadBinding>& padButtonMap() {
    static const std::vector<PadBinding> map = {
        {InputAction::Jump, PadButton::A},
        {InputAction::Use, PadButton::X},
        {InputAction::Rotate, PadButton::B},
        {InputAction::PrevElement, PadButton::LeftShoulder},
        {InputAction::NextElement, PadButton::RightShoulder},
        {InputAction::QuickSlot1, PadButton::DpadUp},
        {InputAction::QuickSlot2, PadButton::DpadRight},
        {InputAction::QuickSlot3, PadButton::DpadDown},
        {InputAction::QuickSlot4, PadButton::DpadLeft},
        // The item windows on the buttons play leaves free.
        {InputAction::Inventory, PadButton::Y},
        {InputAction::Crafting, PadButton::Back},
        {InputAction::ItemShop, PadButton::LeftStick},
    };
    return map;
}

bool isReservedKey(int code) {
    return code == kEscapeScancode || code == F11;
}

bool isDevAction(InputAction a) {
    return a == InputAction::DevScreenshot || a == InputAction::DevFreeze || a == InputAction::DevResume;
}

bool isFixedAction(InputAction a) {
    return a == InputAction::Menu;
}

bool isWindowAction(InputAction a) {
    return a == InputAction::Menu || a == InputAction::Inventory || a == InputAction::Crafting ||
           a == InputAction::ItemShop;
}

std::string padPrefKeyFor(InputAction a) {
    return "pad_" + std::string(inputActionName(a));
}

int boundPadButton(const Prefs& prefs, InputAction a) {
    if (a == InputAction::Menu) return static_cast<int>(PadButton::Start);
    const std::string key = padPrefKeyFor(a);
    if (prefs.hasKey(key)) {
        const int b = prefs.getInt(key);
        // Button 0 is A, a real choice, so the range starts at 0 and hasKey alone tells a missing
        // entry.
        if (b >= 0 && b <= kPadButtonMax && !isReservedPadButton(b)) return b;
    }
    for (const PadBinding& p : padButtonMap())
        if (p.action == a) return static_cast<int>(p.button);
    return -1;
}

std::vector<InputAction> actionsForPadButton(const Prefs& prefs, int button) {
    std::vector<InputAction> out;
    if (button == static_cast<int>(PadButton::Start)) out.push_back(InputAction::Menu);
    for (const PadBinding& p : padButtonMap())
        if (boundPadButton(prefs, p.action) == button) out.push_back(p.action);
    return out;
}

bool rebindPad(Prefs& prefs, InputAction a, int button) {
    if (button < 0 || button > kPadButtonMax || isReservedPadButton(button)) return false;
    bool known = false;
    for (const PadBinding& p : padButtonMap())
        known = known || p.action == a;
    // Movement and developer actions have no row, and actionsForPadButton walks only the rows, so
    // a choice stored for them would never be found.
    if (!known) return false;
    prefs.setInt(padPrefKeyFor(a), button);
    return true;
}

bool isReservedPadButton(int button) {
    return button == static_cast<int>(PadButton::Start) || button == static_cast<int>(PadButton::Guide);
}

void resetBindings(Prefs& prefs) {
    // Runs over the whole enum instead of the tables, so entries for actions without a row are
    // cleared too.
    for (int i = 0; i < kInputActionCount; ++i) {
        const auto a = static_cast<InputAction>(i);
        prefs.deleteKey(prefKeyFor(a));
        prefs.deleteKey(padPrefKeyFor(a));
    }
}

}  // namespace controls
