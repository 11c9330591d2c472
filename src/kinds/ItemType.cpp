/*
 * Converts item kinds to their names and back through one table indexed by the enumeration's
 * number.
 */
#include "kinds/ItemType.h"

#include <array>

namespace {
// Must keep the order of the enumeration. The closing TotalItemsCount, number 35, has an entry as
// well, which makes 36, so both functions accept it like a real item.
constexpr std::array<std::string_view, kItemTypeCount> kNames = {
    "None",
    "Plank",
    "Barrel",
    "Scrap",
    "Leaves",
    "Hammer",
    "Hook",
    "Rope",
    "EmptyMug",
    "FishingRod",
    "Spear",
    "WaterPurifier",
    "Cooker",
    "Axe",
    "SaltWaterMug",
    "DrinkableWaterMug",
    "CodFish",
    "CookedCodFish",
    "Potato",
    "CookedPotato",
    "SeedPot",
    "TenchFish",
    "CookedTenchFish",
    "Seeds",
    "PalmBox",
    "Crowbar",
    "Nails",
    "Torch",
    "FloatingWoodenBox",
    "Table",
    "Bench",
    "Chair",
    "StandingTorch",
    "Chest",
    "Bed",
    "TotalItemsCount",
};
}  // namespace

std::string_view itemTypeName(ItemType t) {
    const int i = static_cast<int>(t);
    return (i >= 0 && i < kItemTypeCount) ? kNames[static_cast<size_t>(i)] : std::string_view{};
}

std::optional<ItemType> itemTypeFromName(std::string_view name) {
    for (int i = 0; i < kItemTypeCount; ++i)
        if (kNames[static_cast<size_t>(i)] == name) return static_cast<ItemType>(i);
    return std::nullopt;
}
