/*
 * Holds one catalogue and the code of the language it belongs to. sync() swaps both when the
 * preference changes, and the lookups only read them, handing back their own argument when the
 * catalogue is empty or lacks the text.
 */
#include "desktop/Translate.h"

#include <cstdlib>

#include "engine/Catalogue.h"
#include "engine/Engine.h"
#include "screens/OptionsWindow.h"

namespace i18n {
namespace {
Catalogue gCatalogue;
std::string gLanguage = "zh";
bool gChosen = false;
}  // namespace

void sync(Engine& e) {
    if (!gChosen) {
        OptionsWindow::ChooseLanguageOnFirstStart(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                                                  std::getenv("LANG"));
        gChosen = true;
        gLanguage.clear();  // load below
    }
    const std::string want = OptionsWindow::GetLanguage();
    if (want == gLanguage) return;
    gLanguage = want;
    gCatalogue.clear();
    // Chinese is the language of the originals: it has no catalogue.
    if (want == "zh") return;
    const std::string path = e.paths.asset("locale/" + want + ".mo");
    // gLanguage is already set, so a failed load is not tried again until the preference changes.
    if (!gCatalogue.load(path)) e.log.warning("no catalogue for language " + want + " at " + path);
}

const std::string& language() {
    return gLanguage;
}

const char* tr(const char* text) {
    if (!text || gCatalogue.empty()) return text;
    const std::string* t = gCatalogue.find(text);
    return t ? t->c_str() : text;
}

// On a miss the result points into the argument, which must then outlive it.
const char* tr(const std::string& text) {
    if (gCatalogue.empty()) return text.c_str();
    const std::string* t = gCatalogue.find(text);
    return t ? t->c_str() : text.c_str();
}

std::string buttonLabel(const char* label) {
    if (gCatalogue.empty()) return label;
    const std::string_view l(label);
    const size_t hash = l.find("##");
    const std::string shown(l.substr(0, hash));
    const char* t = tr(shown);
    // Equal pointers mean that tr() found no entry.
    if (t == shown.c_str()) return label;
    // ImGui takes the id from "###" on: "A##1" with A shown as B becomes "B###A##1".
    return std::string(t) + "###" + std::string(l);
}
}  // namespace i18n
