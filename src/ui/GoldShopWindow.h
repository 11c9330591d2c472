#pragma once
#include <vector>

#include "core/UIElements.h"
#include "ui/UIExtrasItem.h"

class UIGamePlayMain;

// The gold shop of special services (weather, time of day, full stats, a break from the shark)
// and its button for free gold through an advert.
class GoldShopWindow {
public:
    explicit GoldShopWindow(UIGamePlayMain& screen) : screen_(&screen) {}

    std::vector<UIExtrasItem> GoldShopItems;  // the shop's entries (scene data)
    UIPanel Window_GoldPurchables;
    bool IsGoldPurchableWindow = false;
    float sharkBreakSeconds = 60.f;

    void OpenGoldPurchables();
    void CloseGoldPurchables();
    void RequestPurchaseForGold(const UIExtrasItem& item);
    void BackupSharkAttackTime_Player();
    void BackupSharkAttackTime_Raft();
    void TryRewardedAdForFreeGold();

private:
    UIGamePlayMain* screen_;
};
