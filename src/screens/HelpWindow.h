#pragma once
#include <cstdint>
#include <string>

#include "core/UIElements.h"

class Prefs;

// The help topics window: a drop-down of topics and the text of the chosen one. The last topic,
// the controls, is written from the key map each time it is shown, so it says what the keys do
// after a rebinding too.
class HelpWindow {
public:
    enum class HelpTopics : int32_t {
        GettingStarted = 0,
        Gold,
        ItemShop,
        Crafting,
        AboutHook,
        AboutHealing,
        AboutFood,
        AboutWater,
        AboutBuilding,
        AboutCatchingNet,
        AboutPotatoes,
        AboutPalms,
        AboutShark,
        AboutItems,
        AboutInventory,
        Controls,
    };
    // The drop-down index of the controls topic (after the fifteen texts).
    static constexpr int kControlsTopicIndex = 16;

    UIPanel WindowHelpTopics;
    UIDropdown HelpTopicsDropdown;
    UIText HelpTopicDesc;

    // Showing the window brings the chosen text up to date (the keys may have changed meanwhile).
    void ShowHelpTopicsWindow();
    void HideHelpTopicsWindow();
    void OnHelpTopicChanged(int id);
    static std::string GetTextForHelpTopics(HelpTopics topic);
    // Every key, mouse and controller binding as they are now, one per line.
    static std::string ControlsHelpText(const Prefs& prefs);
};
