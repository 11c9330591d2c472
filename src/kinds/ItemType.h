#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Item kinds. The numbers are stored in map files and sent to peers: never renumber.
enum class ItemType : int32_t {
    None = 0,
    Plank,
    Barrel,
    Scrap,
    Leaves,
    Hammer,
    Hook,
    Rope,
    EmptyMug,
    FishingRod,
    Spear,
    WaterPurifier,
    Cooker,
    Axe,
    SaltWaterMug,
    DrinkableWaterMug,
    CodFish,
    CookedCodFish,
    Potato,
    CookedPotato,
    SeedPot,
    TenchFish,
    CookedTenchFish,
    Seeds,
    PalmBox,
    Crowbar,
    Nails,
    Torch,
    FloatingWoodenBox,
    Table,
    Bench,
    Chair,
    StandingTorch,
    Chest,
    Bed,
    TotalItemsCount,
};

constexpr int kItemTypeCount = static_cast<int>(ItemType::TotalItemsCount) + 1;

// The devices and furniture: items the player sets down on the raft as objects of their own.
constexpr bool isPlaceableItemType(ItemType t) {
    switch (t) {
        case ItemType::WaterPurifier:
        case ItemType::Cooker:
        case ItemType::SeedPot:
        case ItemType::PalmBox:
        case ItemType::Table:
        case ItemType::Bench:
        case ItemType::Chair:
        case ItemType::StandingTorch:
        case ItemType::Chest:
        case ItemType::Bed:
            return true;
        default:
            return false;
    }
}

// The enumeration member name ("FloatingWoodenBox"); "" for values outside the enumeration.
std::string_view itemTypeName(ItemType t);
// Inverse of itemTypeName; nothing for an unknown name.
std::optional<ItemType> itemTypeFromName(std::string_view name);
