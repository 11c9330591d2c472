/*
 * Moves settings between the stored preferences, the window's widgets and the running systems.
 * FillOptionsWindow loads the widgets when the window opens, and the change handlers pass a new
 * value on and mirror it into its widget. The Update methods take no value and read the store
 * instead, so they can apply saved settings without the window, and a handler has to store before
 * calling them.
 */
#include "ui/OptionsWindow.h"

#include "core/CoreGameplay.h"
#include "core/DataSystem.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "environment/AutoQualityChooser.h"
#include "score/PurseAndDate.h"
#include "ui/UIGamePlayMain.h"

namespace {
// Saved choices are found by these exact strings; renaming a key would make the player's earlier
// setting unreachable.
constexpr const char* kGraphicsQualityKey = "setting_graphics_quality";
constexpr const char* kWaterQualityKey = "setting_water_quality";
constexpr const char* kDifficultyKey = "difficulity";
constexpr const char* kControllingModeKey = "controlling_mode";
}  // namespace

void OptionsWindow::FillOptionsWindow() {
    OptionsWin.active = true;
    Prefs& prefs = engine().prefs;
    WaterQualityDropdown.value = prefs.getInt(kWaterQualityKey);
    GraphicsQualityDropdown.value = prefs.getInt(kGraphicsQualityKey);
    SensivitySlider.value = DataSystem::GetPlayerSensivity();
    SliderGUISCale.value = DataSystem::GetPlayerGUIScale();
    DropdownDifficulity.value = Main::GetDifficulityRaw();
    DropdownControllingMode.value = prefs.getInt(kControllingModeKey);
    DrawDistSlider.value = CoreGameplay::Singleton ? 1.f - CoreGameplay::Singleton->GetDrawDistance() : 1.f;
    screen_->menus.CredtisBtn.active = false;
}

void OptionsWindow::ChangeGraphicsQuality(int id) {
    engine().prefs.setInt(kGraphicsQualityKey, id);
    GraphicsQualityDropdown.value = id;
    UpdateGraphicsQuality();
}

void OptionsWindow::UpdateGraphicsQuality() {
    const int n = engine().prefs.getInt(kGraphicsQualityKey);
    AutoQualityChooser* chooser = scene().findObjectOfType<AutoQualityChooser>(true);
    // 0 hands the choice to the AutoQualityChooser and leaves qualityLevel as it is. Fixed options
    // deactivate that object, so coming back to 0 relies on the search finding an inactive one.
    if (n == 0) {
        if (chooser) chooser->gameObject()->setActive(true);
        return;
    }
    if (chooser) chooser->gameObject()->setActive(false);
    // With six names, option 1 gives level 5, option 6 gives level 0, and option 8 gives -2, which
    // is raised to 0.
    const int levels = static_cast<int>(engine().render.qualityNames.size());
    // The first fixed option is the highest level; a stored value beyond the list means the lowest.
    int level = levels - n;
    if (level < 0) level = 0;
    if (level >= levels) level = levels - 1;
    engine().render.qualityLevel = level;
}

void OptionsWindow::ChangeWaterQuality(int id) {
    engine().prefs.setInt(kWaterQualityKey, id);
    WaterQualityDropdown.value = id;
    UpdateWaterQuality();
}

void OptionsWindow::UpdateWaterQuality() {
    const int idx = engine().prefs.getInt(kWaterQualityKey);
    // All setups are hidden first so that at most one ends up active. With three setups, index 1
    // shows the second, while 3 or -1 shows none and sets waterVariant to 3.
    for (Ref<GameObject>& w : WaterQualitis)
        if (GameObject* o = w.get()) o->setActive(false);
    const bool inRange = idx >= 0 && idx < static_cast<int>(WaterQualitis.size());
    if (inRange)
        if (GameObject* o = WaterQualitis[static_cast<size_t>(idx)].get()) o->setActive(true);
    // The renderer draws the water surface of the shown setup; past the list it draws none.
    engine().render.waterVariant = inRange ? idx : static_cast<int>(WaterQualitis.size());
}

void OptionsWindow::ChangeDifficulity(int id) {
    engine().prefs.setInt(kDifficultyKey, id);
    DropdownDifficulity.value = id;
}

void OptionsWindow::SetControllingMode(int id) {
    engine().prefs.setInt(kControllingModeKey, id);
    DropdownControllingMode.value = id;
}

int OptionsWindow::GetControllingMode() {
    return engine().prefs.getInt(kControllingModeKey, 0);
}

void OptionsWindow::Options_OnSensivityChanged(float v) {
    DataSystem::SetPlayerSensivity(v);
    SensivitySlider.value = v;
    UIGamePlayMain::GlobalSensivity = v;
}

void OptionsWindow::Options_OnGUIScaleChanged(float v) {
    DataSystem::SetPlayerGUISCale(v);
    SliderGUISCale.value = v;
    UpdateGUISCaleFromUserPrefs();
}

void OptionsWindow::UpdateGUISCaleFromUserPrefs() {
    const float s = DataSystem::GetPlayerGUIScale();
    // A scale of 0 gives 800 by 600 and 0.6 gives 920 by 720; both sides grow by the same amount,
    // so the aspect ratio shifts slightly.
    screen_->CanvasScalerForCanvas1.referenceResolution = Vec2{800.f + 200.f * s, 600.f + 200.f * s};
}

void OptionsWindow::Options_OnDrawDistanceChanged(float sliderValue) {
    DrawDistSlider.value = sliderValue;
    if (CoreGameplay::Singleton) CoreGameplay::Singleton->SetDrawDistance(sliderValue);
}

void OptionsWindow::ApplyFirstRunGUIScale() {
    CoreGameplay* core = CoreGameplay::Singleton;
    if (!core || !core->IsUsingGUIScaleFirstTime()) return;
    // The match is case-sensitive, and an empty model takes the other branch. Either way only the
    // stored scale changes here; the canvas follows when UpdateGUISCaleFromUserPrefs runs.
    if (deviceModel.find("iPad") != std::string::npos) {
        DataSystem::SetPlayerGUISCale(0.6f);
        screen_->ShowNotification("我们改进了 iPad 的 GUI 比例。\n 您可以在选项中更改它！");
    } else {
        DataSystem::SetPlayerGUISCale(0.f);
        if (!core->bIsPlayingFirstTime)
            screen_->ShowNotification("你想改变你的 GUI 比例吗？ \n您可以在游戏选项中更改它。\n 玩得开心！");
    }
    // Recorded for both kinds of device; otherwise a later call would overwrite a scale the player
    // has chosen since.
    core->SetUsingGUISCaleFirstTime();
}
