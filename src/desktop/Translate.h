#pragma once
#include <string>

class Engine;

// The shown texts in the player's language. The screen models hold the Chinese originals; the
// drawing passes each text through tr() on its way to the screen.
namespace i18n {
// Follows the preference `language` (the first start picks it from the locale) and loads that
// language's catalogue from the assets when it changes.
void sync(Engine& e);
// The code of the language shown now ("zh" or "en").
const std::string& language();
// The text in the shown language; the original when there is no entry. The result lives at
// least until the next frame.
const char* tr(const char* text);
const char* tr(const std::string& text);
// A widget label: the shown part translated, the ImGui id kept from the original, so a widget
// stays the same widget whichever language it shows.
std::string buttonLabel(const char* label);
}  // namespace i18n

using i18n::tr;
