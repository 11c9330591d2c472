#include "content/ScreensContent.h"

#include <algorithm>
#include <iterator>

#include "engine/Engine.h"
#include "engine/Tr.h"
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
    {PurchaseForGold::SetDay, 3, N_("变成白天")},
    {PurchaseForGold::SetNight, 3, N_("变成夜晚")},
    {PurchaseForGold::FullFood, 5, N_("吃饱")},
    {PurchaseForGold::FullWater, 5, N_("喝足")},
    {PurchaseForGold::FullHealth, 8, N_("完全治愈")},
    {PurchaseForGold::DisableSharkAttackPlayer, 6, N_("鲨鱼不咬人 (60 秒)")},
    {PurchaseForGold::DisableSharkAttackRaft, 6, N_("鲨鱼不咬木筏 (60 秒)")},
    {PurchaseForGold::SetClearSky, 2, N_("晴天")},
    {PurchaseForGold::SetMediumFoggyWeather, 2, N_("薄雾")},
    {PurchaseForGold::SetVeryFoggyWeather, 2, N_("大雾")},
};

// The screens' texts of the scene, in the language shown: made at start and again whenever the
// player picks another language.
void fillScreenTexts(UIGamePlayMain& ui) {
    const size_t shown = std::min(ui.goldShop.GoldShopItems.size(), std::size(kShop));
    for (size_t i = 0; i < shown; ++i) {
        UIExtrasItem& item = ui.goldShop.GoldShopItems[i];
        item.title = tr(kShop[i].title);
        item.Start();
    }

    // Graphics: automatic first, then the fixed levels from the highest down.
    ui.options.GraphicsQualityDropdown.options = {tr("自动")};
    const std::vector<std::string>& levels = engine().render.qualityNames;
    static const char* const kLevelNames[] = {N_("很低"), N_("低"),   N_("中"),
                                              N_("高"),   N_("很高"), N_("极高")};
    for (int i = static_cast<int>(levels.size()) - 1; i >= 0; --i)
        ui.options.GraphicsQualityDropdown.options.push_back(i < 6 ? tr(kLevelNames[i])
                                                                   : levels[static_cast<size_t>(i)]);
    ui.options.WaterQualityDropdown.options = {tr("精美海面"), tr("平静海面")};
    ui.options.DropdownDifficulity.options = {tr("简单"), tr("普通"), tr("困难")};
    ui.options.DropdownControllingMode.options = {tr("默认"), tr("摇杆"), tr("箭头按钮")};
    // TRANSLATORS: the help window's list of topics.
    ui.help.HelpTopicsDropdown.options = {
        trc("help topic", "选择一个主题"), trc("help topic", "入门"),       trc("help topic", "鲨鱼"),
        trc("help topic", "物品"),         trc("help topic", "库存"),       trc("help topic", "制作"),
        trc("help topic", "物品商店"),     trc("help topic", "黄金"),       trc("help topic", "治疗"),
        trc("help topic", "水"),           trc("help topic", "食物"),       trc("help topic", "建造"),
        trc("help topic", "钩子"),         trc("help topic", "物品捕捉网"), trc("help topic", "土豆"),
        trc("help topic", "棕榈树"),       trc("help topic", "操作说明")};
}

}  // namespace

void setupGamePlayScreens(Engine& engine, UIGamePlayMain* screen) {
    if (!screen) return;
    UIGamePlayMain& ui = *screen;

    ui.goldShop.GoldShopItems.clear();
    for (const ShopEntry& e : kShop) {
        UIExtrasItem item;
        item.PurchType = e.type;
        item.Amount = e.price;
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

    fillScreenTexts(ui);
    ui.sceneTexts = fillScreenTexts;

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
