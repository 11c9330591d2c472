#pragma once
#include "core/UIElements.h"

class UIGamePlayMain;

// The revival offer after a death: watch an advert to keep everything, or die and lose the
// inventory. The game stands still until one of the two answers.
class DeathWindow {
public:
    explicit DeathWindow(UIGamePlayMain& screen) : screen_(&screen) {}

    UIPanel RevokeDeathWindow;
    UIText RevokeWindowDeathReason;

    void OnPreKilled();
    void OnRevokeDeath_Response_Yes();
    void Revoke();
    void OnRevokeDeath_Response_No();

private:
    UIGamePlayMain* screen_;
};
