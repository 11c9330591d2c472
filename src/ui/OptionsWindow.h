#pragma once
#include <string>
#include <vector>

#include "core/UIElements.h"
#include "engine/Ref.h"

class GameObject;
class UIGamePlayMain;

// The options window: every setting is stored at once and takes effect at once.
class OptionsWindow {
public:
    explicit OptionsWindow(UIGamePlayMain& screen) : screen_(&screen) {}

    UIPanel OptionsWin;
    UIDropdown GraphicsQualityDropdown;
    UIDropdown WaterQualityDropdown;
    UIDropdown DropdownDifficulity;
    UIDropdown DropdownControllingMode;
    UISlider SensivitySlider;
    UISlider SliderGUISCale;
    UISlider DrawDistSlider;
    // One water setup per quality step (scene objects); only the chosen one is active.
    std::vector<Ref<GameObject>> WaterQualitis;
    std::string deviceModel;  // scene data: the desktop reports none

    void FillOptionsWindow();
    void ChangeGraphicsQuality(int id);
    void UpdateGraphicsQuality();
    void ChangeWaterQuality(int id);
    void UpdateWaterQuality();
    void ChangeDifficulity(int id);
    void SetControllingMode(int id);
    static int GetControllingMode();
    void Options_OnSensivityChanged(float v);
    void Options_OnGUIScaleChanged(float v);
    void UpdateGUISCaleFromUserPrefs();
    void Options_OnDrawDistanceChanged(float sliderValue);
    // The first start of the screens picks a GUI scale for the device (tablets get a larger one)
    // and remembers that it did.
    void ApplyFirstRunGUIScale();

private:
    UIGamePlayMain* screen_;
};
