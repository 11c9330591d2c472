// The gold shop of special services, the five-day daily reward and the rewards of adverts.
#include "core/AdvertBridge.h"
#include "core/CoreGameplay.h"
#include "engine/Engine.h"
#include "environment/Daytime.h"
#include "environment/WeatherSystem.h"
#include "player/PlayerLifeFunctionsSystem.h"
#include "score/PurseAndDate.h"
#include "screens/UIGamePlayMain.h"

// Returns string literals, so the caller never owns or frees the result. A value outside the
// listed ones falls through the switch and gives an empty string, not a null pointer.
const char* purchaseForGoldName(PurchaseForGold p) {
    switch (p) {
        case PurchaseForGold::SetNight:
            return "SetNight";
        case PurchaseForGold::SetDay:
            return "SetDay";
        case PurchaseForGold::FullFood:
            return "FullFood";
        case PurchaseForGold::FullWater:
            return "FullWater";
        case PurchaseForGold::FullHealth:
            return "FullHealth";
        case PurchaseForGold::DisableSharkAttackPlayer:
            return "DisableSharkAttackPlayer";
        case PurchaseForGold::DisableSharkAttackRaft:
            return "DisableSharkAttackRaft";
        case PurchaseForGold::SetClearSky:
            return "SetClearSky";
        case PurchaseForGold::SetVeryFoggyWeather:
            return "SetVeryFoggyWeather";
        case PurchaseForGold::SetMediumFoggyWeather:
            return "SetMediumFoggyWeather";
    }
    return "";
}

// ---------------------------------------------------------------------------------------------
// Gold shop

void UIGamePlayMain::OpenGoldPurchables() {
    // The shop advert is requested on each opening, before the panel is shown. The panel's active
    // state and IsGoldPurchableWindow change together here and in CloseGoldPurchables; code that
    // sets just one of them would leave the two disagreeing.
    ADSS::Get()->ShowAD_Shop();
    Window_GoldPurchables.active = true;
    IsGoldPurchableWindow = true;
}

void UIGamePlayMain::CloseGoldPurchables() {
    Window_GoldPurchables.active = false;
    IsGoldPurchableWindow = false;
}

// Takes the item's Amount as the price before looking at what was bought, so a refused payment
// leaves the world untouched and starts no timer. PurchType then picks the effect. Systems that
// may be absent are checked for null in their own branches.
void UIGamePlayMain::RequestPurchaseForGold(const UIExtrasItem& item) {
    if (!Main::TryTakeGold(item.Amount)) return;  // the purse told the player
    PlayerLifeFunctionsSystem* life = PlayerLifeFunctionsSystem::Singleton;
    CoreGameplay* core = CoreGameplay::Singleton;
    WeatherSystem* weather = WeatherSystem::Singleton;
    switch (item.PurchType) {
        case PurchaseForGold::SetNight:
            Daytime::API_SetNight();
            break;
        case PurchaseForGold::SetDay:
            Daytime::API_SetDay();
            break;
        case PurchaseForGold::FullFood:
            if (life) life->addFood(1000.f);
            break;
        case PurchaseForGold::FullWater:
            if (life) life->addDrink(1000.f);
            break;
        case PurchaseForGold::FullHealth:
            if (life) life->addHealth(1000.f);
            break;
        case PurchaseForGold::DisableSharkAttackPlayer:
            // The protection is a flag that is raised now and lowered by a timer calling
            // BackupSharkAttackTime_Player, so no per-frame countdown is needed.
            if (core) core->IsSharkAttackPlayerDisabled = true;
            // Each purchase keeps its own minute: a second one does not extend the first.
            engine().timers.invoke(
                sharkBreakSeconds, [this] { BackupSharkAttackTime_Player(); }, this);
            break;
        case PurchaseForGold::DisableSharkAttackRaft:
            // The raft has its own flag and its own timer, so this protection can overlap the
            // player's without either one ending the other.
            if (core) core->IsSharkAttackRaftDisabled = true;
            engine().timers.invoke(
                sharkBreakSeconds, [this] { BackupSharkAttackTime_Raft(); }, this);
            break;
        case PurchaseForGold::SetClearSky:
            if (weather) weather->SetClearSky();
            break;
        case PurchaseForGold::SetVeryFoggyWeather:
            if (weather) weather->SetVeryFoggy();
            break;
        case PurchaseForGold::SetMediumFoggyWeather:
            if (weather) weather->SetMediumFoggy();
            break;
    }
    ShowNotification("购买完成！");
}

// Runs from the timer, long after the purchase. It looks CoreGameplay up again instead of using a
// pointer captured then, because that object may be gone by now.
void UIGamePlayMain::BackupSharkAttackTime_Player() {
    if (CoreGameplay::Singleton) CoreGameplay::Singleton->IsSharkAttackPlayerDisabled = false;
}

void UIGamePlayMain::BackupSharkAttackTime_Raft() {
    if (CoreGameplay::Singleton) CoreGameplay::Singleton->IsSharkAttackRaftDisabled = false;
}

// ---------------------------------------------------------------------------------------------
// Daily reward

void UIGamePlayMain::ShowDailyRewardsWindow() {
    DailyRewardWindow.active = true;
}

void UIGamePlayMain::HideDailyRewardsWindow() {
    DailyRewardWindow.active = false;
}

// A positive override replaces the clock; zero or less means the real day of the month. The layout
// below and AddCoin both ask here, so the day being compared and the day being stored come from
// the same source.
int UIGamePlayMain::TodayMonthDay() const {
    return todayOverrideForTests > 0 ? todayOverrideForTests : DateTime::Now().day;
}

void UIGamePlayMain::ProcessDailyRewards() {
    // The remainder restarts the cycle after five days. A stored 7 gives D = 2: days 1 and 2 are
    // ticked, day 3 is next in turn, and later days are dimmed. A stored 5 gives D = 0, which
    // makes day 1 next again.
    const int D = Main::GetLastRewardDayNum() % 5;
    const int today = TodayMonthDay();
    const bool claimedToday = Main::GetLastRewardMonthDay() == today;
    // Nothing can be claimed unless this layout finds the entry again; a stale entry would let
    // a second claim through on the same day.
    TodayDailyRewardItem = -1;
    for (size_t i = 0; i < DailyRewards.size(); ++i) {
        DailyRewardItem& r = DailyRewards[i];
        if (r.day <= D) {
            r.Checkmark.active = true;
            r.groupAlpha = 1.f;
        } else if (r.day == D + 1) {
            r.groupAlpha = 1.f;
            if (claimedToday) {
                r.Checkmark.active = true;
            } else {
                r.Checkmark.active = false;
                // An index is recorded just for the entry next in turn, and just while today is
                // unclaimed. ClaimReward depends on it and does nothing while it is -1.
                TodayDailyRewardItem = static_cast<int>(i);
            }
        } else {
            r.Checkmark.active = false;
            r.groupAlpha = 0.6f;
        }
        r.TxtAmount.text = std::to_string(r.amount) + " C";
        r.TxtDay.text = "第" + std::to_string(r.day) + "天";
    }
    // The button and both panel lists follow the same flag, so AddCoin can call this method again
    // after paying and the whole window switches to its claimed state.
    ClaimRwrd.interactable = !claimedToday;
    for (UIPanel& p : ElementsToShowAfterClaimed)
        p.active = claimedToday;
    for (UIPanel& p : ElementsToShowBeforeClaimed)
        p.active = !claimedToday;
}

// Starts a claim but pays nothing. The amount is copied and the claim marked pending before the
// advert is requested, so a report arriving even during that call finds both ready. AddCoin then
// pays the copied amount and clears the mark, which makes a repeated report worthless.
void UIGamePlayMain::ClaimReward() {
    if (TodayDailyRewardItem < 0 || TodayDailyRewardItem >= static_cast<int>(DailyRewards.size())) return;
    GoldForDailyReward = DailyRewards[static_cast<size_t>(TodayDailyRewardItem)].amount;
    dailyRewardPending = true;
    ADSS::Get()->ShowAD_DailyReward();
}

// Needs no pending mark, unlike the daily claim: AddCoin pays 2 gold for each FreeGold report it
// receives.
void UIGamePlayMain::TryRewardedAdForFreeGold() {
    ADSS::Get()->ShowAD_FreeGold();
}
