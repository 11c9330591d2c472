#include "core/KindNames.h"

#include <array>
#include <cstdint>

namespace {

constexpr std::array<const char*, 36> kItemMessageNames = {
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

constexpr std::array<const char*, 11> kBuildableMenuNames = {
    "",          // Bad
    "地板",      // Floor
    "楼梯",      // Stairs
    "墙",        // Wall
    "捕手",      // Floor_Catcher
    "栏杆",      // WallBalustrade
    "窗户",      // WallWithWindow
    "门",        // Door
    "柱子",      // Pillar
    "水平柱子",  // PillarHorizontal
    "梯子",      // Ladder
};

}  // namespace

namespace kindnames {

std::string itemMessageName(ItemType it) {
    const auto i = static_cast<int32_t>(it);
    if (i < 0 || i >= static_cast<int32_t>(kItemMessageNames.size())) return "";
    return kItemMessageNames[static_cast<size_t>(i)];
}

std::string buildableMenuName(BuildableType bt) {
    const auto i = static_cast<int32_t>(bt);
    if (i < 1 || i >= static_cast<int32_t>(kBuildableMenuNames.size())) return "";
    return kBuildableMenuNames[static_cast<size_t>(i)];
}

}  // namespace kindnames
