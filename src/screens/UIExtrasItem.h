#pragma once
#include <cstdint>
#include <string>

#include "core/UIElements.h"
#include "engine/Tr.h"

// The services of the gold shop, one per entry (stored as 32-bit values).
enum class PurchaseForGold : int32_t {
    SetNight = 0,
    SetDay = 1,
    FullFood = 2,
    FullWater = 3,
    FullHealth = 4,
    DisableSharkAttackPlayer = 5,
    DisableSharkAttackRaft = 6,
    SetClearSky = 7,
    SetVeryFoggyWeather = 8,
    SetMediumFoggyWeather = 9,
};

const char* purchaseForGoldName(PurchaseForGold p);

// One entry of the gold shop: a service and its price. Its label reads the price and " 金币".
struct UIExtrasItem {
    PurchaseForGold PurchType = PurchaseForGold::SetNight;
    int Amount = 0;
    UIText TxtWithAmount;
    std::string title;  // what the entry offers, shown above the price (scene data)
    void Start() { TxtWithAmount.text = trn("{n} 金币", Amount); }
};

// One day of the five-day daily reward.
struct DailyRewardItem {
    int day = 1;  // 1-based day of the cycle
    int amount = 0;
    UIPanel Checkmark;
    UIText TxtAmount;
    UIText TxtDay;
    float groupAlpha = 1.f;  // the whole entry's opacity; later days are dimmed
};
