#include "items/ItemMessageName.h"

#include <array>

std::string itemMessageName(ItemType t) {
    static const std::array<const char*, kItemTypeCount> kNames = {
        "",            // None
        "木板",        // Plank
        "水桶",        // Barrel
        "废料",        // Scrap
        "树叶",        // Leaves
        "锤子",        // Hammer
        "钩子",        // Hook
        "绳索",        // Rope
        "马克杯",      // EmptyMug
        "钓竿",        // FishingRod
        "矛",          // Spear
        "净水器",      // WaterPurifier
        "炊具",        // Cooker
        "斧头",        // Axe
        "盐水杯",      // SaltWaterMug
        "饮用水水杯",  // DrinkableWaterMug
        "鳕鱼",        // CodFish
        "熟鳕鱼",      // CookedCodFish
        "土豆",        // Potato
        "熟土豆",      // CookedPotato
        "种子盆",      // SeedPot
        "丁鱼",        // TenchFish
        "熟丁鱼",      // CookedTenchFish
        "种子",        // Seeds
        "棕榈盒子",    // PalmBox
        "撬棍",        // Crowbar
        "钉子",        // Nails
        "火把",        // Torch
        "浮动木箱",    // FloatingWoodenBox
        "桌子",        // Table
        "长椅",        // Bench
        "椅子",        // Chair
        "火炬",        // StandingTorch
        "箱子",        // Chest
        "床",          // Bed
        "道具总数",    // TotalItemsCount
    };
    const int i = static_cast<int>(t);
    return (i >= 0 && i < kItemTypeCount) ? kNames[static_cast<size_t>(i)] : "";
}
