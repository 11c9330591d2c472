#pragma once
#include "core/UIElements.h"
#include "engine/Tr.h"

class UIGamePlayMain;

// The revival offer after a death: watch an advert to keep everything, or die and lose the
// inventory. The game stands still until one of the two answers.
class DeathWindow {
public:
    explicit DeathWindow(UIGamePlayMain& screen) : screen_(&screen) {}

    static constexpr const char* kDeathNotice =
        N_("你已经死了，\n你可以通过观看短视频撤销你的死亡，\n否则你将失去整个库存！");

    UIPanel RevokeDeathWindow;
    UIText RevokeWindowDeathReason;

    void OnPreKilled();
    void OnRevokeDeath_Response_Yes();
    void Revoke();
    void OnRevokeDeath_Response_No();

private:
    void endDeathNotice();

    UIGamePlayMain* screen_;
};
