#include "core/KindNames.h"

#include <array>
#include <cstdint>

#include "engine/Tr.h"

namespace {

// In messages an item's name may follow a count ("3 planks"), so each is a text with plural forms;
// the name alone is its singular.
constexpr std::array<const char*, 36> kItemMessageNames = {
    "",                          // None
    NCN_("item", "木板"),        // Plank
    NCN_("item", "水桶"),        // Barrel
    NCN_("item", "废料"),        // Scrap
    NCN_("item", "树叶"),        // Leaves
    NCN_("item", "锤子"),        // Hammer
    NCN_("item", "钩子"),        // Hook
    NCN_("item", "绳索"),        // Rope
    NCN_("item", "马克杯"),      // EmptyMug
    NCN_("item", "钓竿"),        // FishingRod
    NCN_("item", "矛"),          // Spear
    NCN_("item", "净水器"),      // WaterPurifier
    NCN_("item", "炊具"),        // Cooker
    NCN_("item", "斧头"),        // Axe
    NCN_("item", "盐水杯"),      // SaltWaterMug
    NCN_("item", "饮用水水杯"),  // DrinkableWaterMug
    NCN_("item", "鳕鱼"),        // CodFish
    NCN_("item", "熟鳕鱼"),      // CookedCodFish
    NCN_("item", "土豆"),        // Potato
    NCN_("item", "熟土豆"),      // CookedPotato
    NCN_("item", "种子盆"),      // SeedPot
    NCN_("item", "丁鱼"),        // TenchFish
    NCN_("item", "熟丁鱼"),      // CookedTenchFish
    NCN_("item", "种子"),        // Seeds
    NCN_("item", "棕榈盒子"),    // PalmBox
    NCN_("item", "撬棍"),        // Crowbar
    NCN_("item", "钉子"),        // Nails
    NCN_("item", "火把"),        // Torch
    NCN_("item", "浮动木箱"),    // FloatingWoodenBox
    NCN_("item", "桌子"),        // Table
    NCN_("item", "长椅"),        // Bench
    NCN_("item", "椅子"),        // Chair
    NCN_("item", "火炬"),        // StandingTorch
    NCN_("item", "箱子"),        // Chest
    NCN_("item", "床"),          // Bed
    NCN_("item", "道具总数"),    // TotalItemsCount
};

// The build panel's names of the raft elements.
constexpr std::array<const char*, 11> kBuildableMenuNames = {
    "",              // Bad
    N_("地板"),      // Floor
    N_("楼梯"),      // Stairs
    N_("墙"),        // Wall
    N_("捕手"),      // Floor_Catcher
    N_("栏杆"),      // WallBalustrade
    N_("窗户"),      // WallWithWindow
    N_("门"),        // Door
    N_("柱子"),      // Pillar
    N_("水平柱子"),  // PillarHorizontal
    N_("梯子"),      // Ladder
};

}  // namespace

namespace kindnames {

std::string itemMessageName(ItemType it) {
    const auto i = static_cast<int32_t>(it);
    if (i < 0 || i >= static_cast<int32_t>(kItemMessageNames.size())) return "";
    return countedItemName(it, 1);
}

std::string countedItemName(ItemType it, long long n) {
    const auto i = static_cast<int32_t>(it);
    if (i < 1 || i >= static_cast<int32_t>(kItemMessageNames.size())) return "";
    return trnc("item", kItemMessageNames[static_cast<size_t>(i)], n);
}

std::string buildableMenuName(BuildableType bt) {
    const auto i = static_cast<int32_t>(bt);
    if (i < 1 || i >= static_cast<int32_t>(kBuildableMenuNames.size())) return "";
    return tr(kBuildableMenuNames[static_cast<size_t>(i)]);
}

}  // namespace kindnames
