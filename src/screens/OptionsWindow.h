#pragma once
#include <optional>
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
    // The desktop's window: full screen (the desktop's own size, as F11 toggles it), waiting for the
    // display's refresh, the window's size and where it opens. The window follows them at once and
    // the next start opens as they say.
    UIToggle FullscreenToggle;
    UIToggle VsyncToggle;
    UIDropdown WindowSizeDropdown;
    UIDropdown WindowPositionDropdown;
    // The largest window the desktop holds (set by the window; 0 while unknown): larger sizes are
    // not offered.
    Vec2 DesktopSize{0.f, 0.f};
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

    struct WindowSize {
        int w = 0, h = 0;
        bool operator==(const WindowSize& o) const { return w == o.w && h == o.h; }
    };
    static constexpr const char* kFullscreenKey = "display_fullscreen";
    static constexpr const char* kVsyncKey = "display_vsync";
    static constexpr const char* kWindowWidthKey = "window_width";
    static constexpr const char* kWindowHeightKey = "window_height";
    static constexpr const char* kWindowPositionKey = "window_position";
    static constexpr const char* kWindowXKey = "window_x";
    static constexpr const char* kWindowYKey = "window_y";
    // The smallest window the screens are laid out for, and the size of a first start.
    static constexpr WindowSize kMinWindowSize{800, 600};
    static constexpr WindowSize kDefaultWindowSize{1280, 720};
    // The sizes the list offers (each within the desktop); the window's own size joins them when
    // the player has dragged it to another.
    static const std::vector<WindowSize>& StandardWindowSizes();
    // Where the window opens: 0 centred on the screen, 1 where it was left.
    enum class WindowPosition : int { Centred = 0, Remembered = 1 };
    void Options_OnFullscreenChanged(bool on);
    void Options_OnVsyncChanged(bool on);
    void ChangeWindowSize(int id);
    void ChangeWindowPosition(int id);
    static bool GetFullscreen();
    static bool GetVsync();
    // The stored windowed size (the default before any), never below the smallest.
    static WindowSize GetWindowSize();
    static WindowPosition GetWindowPosition();
    // What the window reports: the player resized or moved it (kept for the next start).
    static void StoreWindowSize(WindowSize s);
    static void StoreWindowPlace(int x, int y);
    // The window's rows again, after the window changed or the desktop's size became known.
    void RefreshDisplayRows() { FillDisplayRows(); }
    // The windowed size the window has now (set by the window; 0 while unknown: the stored one).
    WindowSize CurrentWindowSize;
    // A size the player picked, for the window to take (and clear).
    std::optional<WindowSize> RequestedWindowSize;
    // The sizes the size list shows now, in its order.
    const std::vector<WindowSize>& ShownWindowSizes() const { return shownWindowSizes_; }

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
    void FillDisplayRows();
    UIGamePlayMain* screen_;
    std::vector<WindowSize> shownWindowSizes_;
};
