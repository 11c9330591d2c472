#pragma once
#include <string>
#include <vector>

#include "core/UIElements.h"
#include "screens/UIExtrasItem.h"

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
    // Free gold comes once per this many seconds of play (paused time does not count).
    float freeGoldCooldownSeconds = 600.f;
    float freeGoldCooldownLeft = 0.f;

    void OpenGoldPurchables();
    void CloseGoldPurchables();
    void RequestPurchaseForGold(const UIExtrasItem& item);
    void BackupSharkAttackTime_Player();
    void BackupSharkAttackTime_Raft();
    void TryRewardedAdForFreeGold();
    void OnFreeGoldGranted() { freeGoldCooldownLeft = freeGoldCooldownSeconds; }
    void StepFreeGoldCooldown(float dt);
    bool IsFreeGoldReady() const { return freeGoldCooldownLeft <= 0.f; }
    // The wait left, as "9:59".
    std::string FreeGoldWaitText() const;

private:
    UIGamePlayMain* screen_;
};
