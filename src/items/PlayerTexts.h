#pragma once
#include <string>

// Longer player texts that a language resource may replace.
struct PlayerTexts {
    // Shown when the hook is taken in hand.
    static std::string hint_hook;
    // The built-in texts again (tests and a fresh game start from them).
    static void restoreDefaults();
};

class PlayerTextsLoader {
public:
    // Replaces every text of PlayerTexts from the packaged XML resource `name`: the node "language" holds
    // one child per field. A missing child leaves the field as it was and logs it.
    static void SetupLanguage(const std::string& name);
};
