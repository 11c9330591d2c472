#pragma once
#include <cstdint>
#include <string>

#include "core/UIElements.h"

// The help topics window: a drop-down of topics and the text of the chosen one.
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
    };

    UIPanel WindowHelpTopics;
    UIDropdown HelpTopicsDropdown;
    UIText HelpTopicDesc;

    void ShowHelpTopicsWindow();
    void HideHelpTopicsWindow();
    void OnHelpTopicChanged(int id);
    static std::string GetTextForHelpTopics(HelpTopics topic);
};
