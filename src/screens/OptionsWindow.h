#pragma once
#include <string>
#include <vector>

#include "core/UIElements.h"
#include "engine/Audio.h"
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
    // The language of the texts; each language's name is its own ("中文", "English").
    UIDropdown LanguageDropdown;
    UISlider SensivitySlider;
    UISlider SliderGUISCale;
    UISlider DrawDistSlider;
    // Sound: the whole output, the effects and the ambience (sea and wind), each with a mute.
    enum class SoundChannel : int { Master = 0, Effects = 1, Ambience = 2, Count };
    UISlider VolumeSliders[static_cast<int>(SoundChannel::Count)];
    UIToggle MuteToggles[static_cast<int>(SoundChannel::Count)];
    // Shared games (the preference multiplayer_enabled); the choice counts from the next start.
    UIToggle MultiplayerToggle;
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
    // The interface-size slider grows the interface to the right, while the stored scale keeps
    // its meaning (a larger scale lays the screens out on a larger canvas, so they look smaller):
    // the slider shows the stored range mirrored.
    void Options_OnGUIScaleSliderMoved(float position);
    float GUIScaleSliderPosition(float storedScale) const;
    void Options_OnVolumeChanged(SoundChannel ch, float v);
    void Options_OnMuteChanged(SoundChannel ch, bool on);
    static float GetVolume(SoundChannel ch);
    static bool GetMute(SoundChannel ch);
    // Hands the stored volumes and mutes to the sound output.
    void UpdateSoundFromUserPrefs();
    static const char* VolumePrefKey(SoundChannel ch);
    static const char* MutePrefKey(SoundChannel ch);
    void UpdateGUISCaleFromUserPrefs();
    void Options_OnMultiplayerChanged(bool on);
    void Options_OnDrawDistanceChanged(float sliderValue);
    // The first start of the screens picks a GUI scale for the device (tablets get a larger one)
    // and remembers that it did.
    void ApplyFirstRunGUIScale();

    // The preference `language`: "zh" (the originals) or "en"; while it is unset the game follows
    // the system's LANGUAGE, LC_ALL, LC_MESSAGES and LANG.
    static constexpr const char* kLanguageKey = "language";
    static const std::vector<std::string>& LanguageCodes();
    // What a system that asks for none of LanguageCodes gets.
    static constexpr const char* kFallbackLanguage = "en";
    void ChangeLanguage(int id);
    // The language shown: the preference when it names one of LanguageCodes, else the first of
    // them the environment asks for, else English.
    static std::string GetLanguage();
    // Makes the texts follow GetLanguage(); true when the language shown changed.
    static bool ApplyLanguage();

private:
    UIGamePlayMain* screen_;
};
