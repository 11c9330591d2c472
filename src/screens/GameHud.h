#pragma once
#include "core/UIElements.h"

class UIGamePlayMain;

// The heads-up display, kept current every frame: stat bars with their low-stat warning, the gold
// counter, the control scheme's controls and the use, rotate and build buttons.
class GameHud {
public:
    explicit GameHud(UIGamePlayMain& screen) : screen_(&screen) {}

    UIPanel Hud{true, {}};
    UIImage FillFood, FillHeart, FillDrink;
    UIAnimator AnimatorFood, AnimatorHealth, AnimatorDrink;
    UIText GoldAmountLabel;
    UIPanel UseBtn, NextItemBtn, NextRotBtn, BtnBackBuildable, ItemEditingRotButton;
    UIPanel JoystickSystem, ArrayControlSystem, ButtonControls;
    float actualGold = 0.f;
    float lowStatFraction = 0.15f;
    // Which stats are low this frame (the view makes their bars pulse).
    bool lowFood = false, lowHealth = false, lowDrink = false;
    bool buildWindowShown = false;
    // The on-screen use, jump, rotate and build buttons are a touch screen's: they appear with a
    // touch and go again as soon as the keyboard or the mouse is used.
    bool TouchButtonsShown = false;
    void OnTouchInput() { TouchButtonsShown = true; }
    void OnKeyboardOrMouseInput() { TouchButtonsShown = false; }

    void UpdateHud();
    void stepGoldCounter();

private:
    void showGold(long long shown);

    UIGamePlayMain* screen_;
    // What the label was made for: it is made again only when the amount or the language changes.
    long long labelGold_ = -1;
    unsigned labelLanguage_ = 0;
};
