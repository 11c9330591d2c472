/*
 * Sells timed or instant services for gold and offers free gold through an advert. A purchase
 * takes the gold first, then acts on the player's stats, the time of day, the weather or the shark
 * flags in CoreGameplay. The shark flags are cleared again by timers started with the purchase.
 * Free gold is held back by a countdown that OnFreeGoldGranted starts and StepFreeGoldCooldown
 * runs down.
 */
#include "screens/GoldShopWindow.h"

#include <algorithm>
#include <cmath>

#include "core/AdvertBridge.h"
#include "core/CoreGameplay.h"
#include "engine/Engine.h"
#include "engine/Tr.h"
#include "environment/Daytime.h"
#include "environment/WeatherSystem.h"
#include "player/PlayerLifeFunctionsSystem.h"
#include "score/PurseAndDate.h"
#include "screens/UIGamePlayMain.h"

// The switch has no default, so a compiler can warn when a new enumerator lacks a name; a value
// outside the enum gives an empty string.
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

void GoldShopWindow::OpenGoldPurchables() {
    ADSS::Get()->ShowAD_Shop();
    Window_GoldPurchables.active = true;
    // Kept in step with the panel's active flag; both have to change together here and in
    // CloseGoldPurchables.
    IsGoldPurchableWindow = true;
}

void GoldShopWindow::CloseGoldPurchables() {
    Window_GoldPurchables.active = false;
    IsGoldPurchableWindow = false;
}

// Payment comes before any effect, so a refused payment leaves the world untouched and skips the
// closing notice. A new service needs its own case here and a name in purchaseForGoldName.
void GoldShopWindow::RequestPurchaseForGold(const UIExtrasItem& item) {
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
            // With the default 60 seconds, buying at 0 and again at 30 ends the break at 60, when
            // the first timer clears the flag; the second timer at 90 finds it already off.
            if (core) core->IsSharkAttackPlayerDisabled = true;
            // Each purchase keeps its own minute: a second one does not extend the first.
            engine().timers.invoke(
                sharkBreakSeconds, [this] { BackupSharkAttackTime_Player(); }, screen_);
            break;
        case PurchaseForGold::DisableSharkAttackRaft:
            if (core) core->IsSharkAttackRaftDisabled = true;
            engine().timers.invoke(
                sharkBreakSeconds, [this] { BackupSharkAttackTime_Raft(); }, screen_);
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
    screen_->ShowNotification(tr("购买完成！"));
}

// Looks the singleton up again instead of keeping the purchase's pointer, because this runs much
// later and the object may be gone by then.
void GoldShopWindow::BackupSharkAttackTime_Player() {
    if (CoreGameplay::Singleton) CoreGameplay::Singleton->IsSharkAttackPlayerDisabled = false;
}

void GoldShopWindow::BackupSharkAttackTime_Raft() {
    if (CoreGameplay::Singleton) CoreGameplay::Singleton->IsSharkAttackRaftDisabled = false;
}

// Asking for the advert does not start the wait; only OnFreeGoldGranted does, so a request that
// brings no grant leaves the offer ready.
void GoldShopWindow::TryRewardedAdForFreeGold() {
    if (!IsFreeGoldReady()) {
        // The message names ten minutes in fixed text, matching the default of 600 seconds; a
        // change to freeGoldCooldownSeconds needs a new text as well.
        screen_->ShowNotification(
            tr("免费金币每10分钟可领一次，\n还要等 {time}", {{"time", FreeGoldWaitText()}}));
        return;
    }
    ADSS::Get()->ShowAD_FreeGold();
}

// Stops at exactly zero, the value at which IsFreeGoldReady turns true; 0.01 left with a step of
// 0.02 gives 0, not a negative rest.
void GoldShopWindow::StepFreeGoldCooldown(float dt) {
    if (freeGoldCooldownLeft > 0.f) freeGoldCooldownLeft = std::max(0.f, freeGoldCooldownLeft - dt);
}

std::string GoldShopWindow::FreeGoldWaitText() const {
    const int s = static_cast<int>(std::ceil(std::max(0.f, freeGoldCooldownLeft)));
    const int sec = s % 60;
    return std::to_string(s / 60) + (sec < 10 ? ":0" : ":") + std::to_string(sec);
}
