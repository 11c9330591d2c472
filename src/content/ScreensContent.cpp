#include "content/ScreensContent.h"

#include "engine/Engine.h"
#include "screens/UIGamePlayMain.h"

namespace {

// Five days that grow, so coming back pays; the fifth day buys a good night's sleep and more.
constexpr int kDailyAmounts[5] = {3, 5, 8, 12, 20};

struct ShopEntry {
    PurchaseForGold type;
    int price;
    const char* title;
};

// Cheap conveniences (weather, time) cost little; what saves a life (full stats, a break from the
// shark) costs about a day's reward, so the shop helps without replacing play.
const ShopEntry kShop[] = {
    {PurchaseForGold::SetDay, 3, "变成白天"},
    {PurchaseForGold::SetNight, 3, "变成夜晚"},
    {PurchaseForGold::FullFood, 5, "吃饱"},
    {PurchaseForGold::FullWater, 5, "喝足"},
    {PurchaseForGold::FullHealth, 8, "完全治愈"},
    {PurchaseForGold::DisableSharkAttackPlayer, 6, "鲨鱼不咬人 (60 秒)"},
    {PurchaseForGold::DisableSharkAttackRaft, 6, "鲨鱼不咬木筏 (60 秒)"},
    {PurchaseForGold::SetClearSky, 2, "晴天"},
    {PurchaseForGold::SetMediumFoggyWeather, 2, "薄雾"},
    {PurchaseForGold::SetVeryFoggyWeather, 2, "大雾"},
};

}  // namespace

void setupGamePlayScreens(Engine& engine, UIGamePlayMain* screen) {
    if (!screen) return;
    UIGamePlayMain& ui = *screen;

    ui.goldShop.GoldShopItems.clear();
    for (const ShopEntry& e : kShop) {
        UIExtrasItem item;
        item.PurchType = e.type;
        item.Amount = e.price;
        item.title = e.title;
        item.Start();
        ui.goldShop.GoldShopItems.push_back(item);
    }

    ui.dailyReward.DailyRewards.clear();
    for (int d = 1; d <= 5; ++d) {
        DailyRewardItem r;
        r.day = d;
        r.amount = kDailyAmounts[d - 1];
        ui.dailyReward.DailyRewards.push_back(r);
    }
    // Before the claim the window shows the claim button's hint, after it the come-back line.
    ui.dailyReward.ElementsToShowBeforeClaimed.assign(1, UIPanel{true, {}});
    ui.dailyReward.ElementsToShowAfterClaimed.assign(1, UIPanel{false, {}});

    // Graphics: automatic first, then the fixed levels from the highest down.
    ui.options.GraphicsQualityDropdown.options = {"自动"};
    const std::vector<std::string>& levels = engine.render.qualityNames;
    static const char* const kLevelNames[] = {"很低", "低", "中", "高", "很高", "极高"};
    for (int i = static_cast<int>(levels.size()) - 1; i >= 0; --i)
        ui.options.GraphicsQualityDropdown.options.push_back(i < 6 ? kLevelNames[i]
                                                                   : levels[static_cast<size_t>(i)]);
    ui.options.WaterQualityDropdown.options = {"精美海面", "平静海面"};
    ui.options.DropdownDifficulity.options = {"简单", "普通", "困难"};
    ui.options.DropdownControllingMode.options = {"默认", "摇杆", "箭头按钮"};
    ui.help.HelpTopicsDropdown.options = {"选择一个主题", "入门",       "鲨鱼", "物品",   "库存",    "制作",
                                          "物品商店",     "黄金",       "治疗", "水",     "食物",    "建造",
                                          "钩子",         "物品捕捉网", "土豆", "棕榈树", "操作说明"};

    // The stored sensitivity is the slider's own 0..1 (0.35 on a first run); the look speed
    // follows it from slow to about three times the first-run speed.
    ui.options.SensivitySlider.minValue = 0.f;
    ui.options.SensivitySlider.maxValue = 1.f;
    ui.options.SliderGUISCale.minValue = 0.f;
    ui.options.SliderGUISCale.maxValue = 1.f;
    ui.options.DrawDistSlider.minValue = 0.f;
    ui.options.DrawDistSlider.maxValue = 1.f;

    ui.menus.RatingStars.assign(5, UIImage{});

    // The water setups, in the order of the water quality list.
    ui.options.WaterQualitis.clear();
    for (const char* name : {"WaterPlane", "WaterProDaytime"})
        if (GameObject* w = engine.scene.find(name, true)) ui.options.WaterQualitis.emplace_back(w);
}
