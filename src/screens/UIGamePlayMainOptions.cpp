// The options window: every setting is stored at once and takes effect at once.
#include "core/CoreGameplay.h"
#include "core/DataSystem.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "environment/AutoQualityChooser.h"
#include "score/PurseAndDate.h"
#include "screens/UIGamePlayMain.h"

namespace {
constexpr const char* kGraphicsQualityKey = "setting_graphics_quality";
constexpr const char* kWaterQualityKey = "setting_water_quality";
constexpr const char* kDifficultyKey = "difficulity";
constexpr const char* kControllingModeKey = "controlling_mode";
}  // namespace

// Copies the stored settings into the widgets without storing or applying anything, so opening the
// window changes no setting. Each Change or Options handler below goes the other way: it stores
// the new value and moves the widget to match.
void UIGamePlayMain::FillOptionsWindow() {
    OptionsWin.active = true;
    Prefs& prefs = engine().prefs;
    WaterQualityDropdown.value = prefs.getInt(kWaterQualityKey);
    GraphicsQualityDropdown.value = prefs.getInt(kGraphicsQualityKey);
    SensivitySlider.value = DataSystem::GetPlayerSensivity();
    SliderGUISCale.value = DataSystem::GetPlayerGUIScale();
    DropdownDifficulity.value = Main::GetDifficulityRaw();
    DropdownControllingMode.value = prefs.getInt(kControllingModeKey);
    DrawDistSlider.value = CoreGameplay::Singleton ? 1.f - CoreGameplay::Singleton->GetDrawDistance() : 1.f;
    CredtisBtn.active = false;
}

// The value is stored first because UpdateGraphicsQuality takes no argument and reads the
// preference back. Called on its own, that method applies whatever was stored earlier.
void UIGamePlayMain::ChangeGraphicsQuality(int id) {
    engine().prefs.setInt(kGraphicsQualityKey, id);
    GraphicsQualityDropdown.value = id;
    UpdateGraphicsQuality();
}

void UIGamePlayMain::UpdateGraphicsQuality() {
    const int n = engine().prefs.getInt(kGraphicsQualityKey);
    AutoQualityChooser* chooser = scene().findObjectOfType<AutoQualityChooser>(true);
    // Zero is the automatic choice: the chooser object is switched on and qualityLevel is left as
    // it was. Any other value switches the chooser off, so that it does not run beside a fixed
    // level.
    if (n == 0) {
        if (chooser) chooser->gameObject()->setActive(true);
        return;
    }
    if (chooser) chooser->gameObject()->setActive(false);
    const int levels = static_cast<int>(engine().render.qualityNames.size());
    // The first fixed option is the highest level; a stored value beyond the list means the lowest.
    int level = levels - n;
    // With six levels, a stored 1 gives 5, the last index, and 6 gives 0. A stored 9 gives -3,
    // which is raised to 0.
    if (level < 0) level = 0;
    // A negative stored value overshoots the other end: -1 with six levels gives 7, lowered to 5.
    if (level >= levels) level = levels - 1;
    engine().render.qualityLevel = level;
}

void UIGamePlayMain::ChangeWaterQuality(int id) {
    engine().prefs.setInt(kWaterQualityKey, id);
    WaterQualityDropdown.value = id;
    UpdateWaterQuality();
}

// Every setup is switched off before the chosen one is switched on, so no earlier choice stays
// active beside it. Empty references are skipped in both steps.
void UIGamePlayMain::UpdateWaterQuality() {
    const int idx = engine().prefs.getInt(kWaterQualityKey);
    for (Ref<GameObject>& w : WaterQualitis)
        if (GameObject* o = w.get()) o->setActive(false);
    // A stored index may be negative or past the list. It then selects no object, and the renderer
    // gets the list's size as its variant.
    const bool inRange = idx >= 0 && idx < static_cast<int>(WaterQualitis.size());
    if (inRange)
        if (GameObject* o = WaterQualitis[static_cast<size_t>(idx)].get()) o->setActive(true);
    // The renderer draws the water surface of the shown setup; past the list it draws none.
    engine().render.waterVariant = inRange ? idx : static_cast<int>(WaterQualitis.size());
}

void UIGamePlayMain::ChangeDifficulity(int id) {
    engine().prefs.setInt(kDifficultyKey, id);
    DropdownDifficulity.value = id;
}

void UIGamePlayMain::SetControllingMode(int id) {
    engine().prefs.setInt(kControllingModeKey, id);
    DropdownControllingMode.value = id;
}

// Returns 0 when no mode has been stored yet.
int UIGamePlayMain::GetControllingMode() {
    return engine().prefs.getInt(kControllingModeKey, 0);
}

void UIGamePlayMain::Options_OnSensivityChanged(float v) {
    DataSystem::SetPlayerSensivity(v);
    SensivitySlider.value = v;
    // GlobalSensivity is a reference into the shared input state, so gameplay reading that state
    // sees the new value without going through the preferences.
    GlobalSensivity = v;
}

void UIGamePlayMain::Options_OnGUIScaleChanged(float v) {
    DataSystem::SetPlayerGUISCale(v);
    SliderGUISCale.value = v;
    UpdateGUISCaleFromUserPrefs();
}

// Works from the stored scale, so Options_OnGUIScaleChanged has to store before calling it. A
// scale of 0 gives 800 by 600, 0.5 gives 900 by 700 and 1 gives 1000 by 800.
void UIGamePlayMain::UpdateGUISCaleFromUserPrefs() {
    const float s = DataSystem::GetPlayerGUIScale();
    CanvasScalerForCanvas1.referenceResolution = Vec2{800.f + 200.f * s, 600.f + 200.f * s};
}

void UIGamePlayMain::Options_OnDrawDistanceChanged(float sliderValue) {
    DrawDistSlider.value = sliderValue;
    if (CoreGameplay::Singleton) CoreGameplay::Singleton->SetDrawDistance(sliderValue);
}
