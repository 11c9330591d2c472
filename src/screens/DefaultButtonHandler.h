#pragma once
#include <cstdint>
#include <string>

#include "core/UIElements.h"

// What a menu button does when clicked (stored as a 32-bit value on the button).
enum class ButtonType : int32_t {
    None = 0,
    Show_MapList = 1,
    Show_CreateMap = 2,
    Show_MainMenuAkaBack = 3,
    Pause = 4,
    CreateMap = 5,
    LoadMap = 6,
    Resume = 7,
    Options = 8,
    HelpTopics = 9,
};

const char* buttonTypeName(ButtonType t);

// The generic menu button: clicking it hands it to the game screen's menus
// (MainMenuScreen::OnButtonAction), which act on BtnType and DataStr.
struct DefaultButtonHandler {
    int Id = 0;
    std::string DataStr;
    ButtonType BtnType = ButtonType::None;
    UIText Txt;
    bool txtShadow = false;  // the map list gives its names a black shadow
    void OnClicked() const;
};
