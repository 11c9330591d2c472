/*
 * Keeps the player's settings in step between the stored preferences, the widgets of the options
 * window and the engine. FillOptionsWindow copies the stored values into the widgets. The change
 * handlers go the other way: they store the new value, set the widget to match and, where the
 * engine must follow at once, call an Update method. Those methods read the preferences and not
 * the widgets, so they work without the window having been filled. Window size and language have
 * lists of their own, whose order ties a drop-down index to its value.
 */
#include "screens/OptionsWindow.h"

#include <algorithm>
#include <utility>

#include "core/CoreGameplay.h"
#include "core/DataSystem.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Tr.h"
#include "environment/AutoQualityChooser.h"
#include "network/NetworkManager.h"
#include "score/PurseAndDate.h"
#include "screens/UIGamePlayMain.h"

namespace {
// Values are stored under exactly these strings, unusual spelling included; changing one would cut
// players off from the setting they had saved.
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
    // The slider runs opposite to the stored scale, so the value is mirrored on its way in and
    // again on its way out.
    SliderGUISCale.value = GUIScaleSliderPosition(DataSystem::GetPlayerGUIScale());
    DropdownDifficulity.value = Main::GetDifficulityRaw();
    DropdownControllingMode.value = prefs.getInt(kControllingModeKey);
    // Each language is named in itself, not through tr(), so a player can find it whatever
    // language is shown. The order must match LanguageCodes, since the index is used for both.
    if (LanguageDropdown.options.empty()) LanguageDropdown.options = {"中文", "English"};
    {
        const auto& codes = LanguageCodes();
        const auto at = std::find(codes.begin(), codes.end(), GetLanguage());
        LanguageDropdown.value = at == codes.end() ? 0 : static_cast<int>(at - codes.begin());
    }
    DrawDistSlider.value = CoreGameplay::Singleton ? 1.f - CoreGameplay::Singleton->GetDrawDistance() : 1.f;
    for (int i = 0; i < static_cast<int>(SoundChannel::Count); ++i) {
        VolumeSliders[i].value = GetVolume(static_cast<SoundChannel>(i));
        MuteToggles[i].isOn = GetMute(static_cast<SoundChannel>(i));
    }
    MultiplayerToggle.isOn = prefs.getInt(NetworkManager::kPrefEnabled) == 1;
    FillDisplayRows();
    screen_->menus.CredtisBtn.active = false;
}

void OptionsWindow::FillDisplayRows() {
    FullscreenToggle.isOn = GetFullscreen();
    VsyncToggle.isOn = GetVsync();
    // The live size is preferred once it is known (width above 0); until then the stored or
    // default size stands in.
    const WindowSize now = CurrentWindowSize.w > 0 ? CurrentWindowSize : GetWindowSize();
    shownWindowSizes_.clear();
    // Offers only sizes that fit the desktop in both directions; an unknown desktop (width 0) lets
    // them all through. On 1920 × 1080 the list ends with 1920 × 1080, and the two larger sizes
    // drop out.
    for (const WindowSize& s : StandardWindowSizes())
        if (DesktopSize.x <= 0.f ||
            (static_cast<float>(s.w) <= DesktopSize.x && static_cast<float>(s.h) <= DesktopSize.y))
            shownWindowSizes_.push_back(s);
    if (std::find(shownWindowSizes_.begin(), shownWindowSizes_.end(), now) == shownWindowSizes_.end()) {
        // A size of the player's own, dragged by hand: in the list where it belongs by width.
        auto at = std::find_if(shownWindowSizes_.begin(), shownWindowSizes_.end(), [&](const WindowSize& s) {
            // Finds the first larger size, by width and then height: 1300 × 700 goes between 1280
            // × 720 and 1366 × 768, and 1280 × 800 right after 1280 × 720. When nothing is larger,
            // the new size goes to the end.
            return s.w > now.w || (s.w == now.w && s.h > now.h);
        });
        shownWindowSizes_.insert(at, now);
    }
    // The labels are built in step with shownWindowSizes_, because ChangeWindowSize uses the
    // drop-down index to look up that list.
    WindowSizeDropdown.options.clear();
    for (const WindowSize& s : shownWindowSizes_)
        WindowSizeDropdown.options.push_back(std::to_string(s.w) + " × " + std::to_string(s.h));
    // The search succeeds in each case, since the current size was added above if it was not
    // there.
    WindowSizeDropdown.value = static_cast<int>(
        std::find(shownWindowSizes_.begin(), shownWindowSizes_.end(), now) - shownWindowSizes_.begin());
    // Set again on each filling so that the labels follow the language. Their order must match the
    // WindowPosition values, which serve as the index.
    WindowPositionDropdown.options = {tr("居中"), tr("上次的位置")};
    WindowPositionDropdown.value = static_cast<int>(GetWindowPosition());
}

const std::vector<OptionsWindow::WindowSize>& OptionsWindow::StandardWindowSizes() {
    // Must stay sorted by width and then height; the insertion in FillDisplayRows relies on it.
    static const std::vector<WindowSize> sizes = {{800, 600},  {1024, 768},  {1280, 720},  {1366, 768},
                                                  {1600, 900}, {1920, 1080}, {2560, 1440}, {3840, 2160}};
    return sizes;
}

void OptionsWindow::Options_OnFullscreenChanged(bool on) {
    engine().prefs.setInt(kFullscreenKey, on ? 1 : 0);
    FullscreenToggle.isOn = on;
}

void OptionsWindow::Options_OnVsyncChanged(bool on) {
    engine().prefs.setInt(kVsyncKey, on ? 1 : 0);
    VsyncToggle.isOn = on;
}

void OptionsWindow::ChangeWindowSize(int id) {
    // The index refers to the list as last shown, not to StandardWindowSizes. One outside it is
    // ignored, which includes any index before the list has first been filled.
    if (id < 0 || id >= static_cast<int>(shownWindowSizes_.size())) return;
    const WindowSize s = shownWindowSizes_[static_cast<size_t>(id)];
    StoreWindowSize(s);
    // The window is not resized here; the request is left in this field to be carried out.
    RequestedWindowSize = s;
    WindowSizeDropdown.value = id;
}

void OptionsWindow::ChangeWindowPosition(int id) {
    if (id != static_cast<int>(WindowPosition::Centred) && id != static_cast<int>(WindowPosition::Remembered))
        return;
    engine().prefs.setInt(kWindowPositionKey, id);
    WindowPositionDropdown.value = id;
}

bool OptionsWindow::GetFullscreen() {
    return engine().prefs.getInt(kFullscreenKey) != 0;
}

bool OptionsWindow::GetVsync() {
    // On until the player turns it off.
    return engine().prefs.getInt(kVsyncKey, 1) != 0;
}

OptionsWindow::WindowSize OptionsWindow::GetWindowSize() {
    const Prefs& p = engine().prefs;
    // A size counts as stored only when both halves are there; one alone gives the default.
    if (!p.hasKey(kWindowWidthKey) || !p.hasKey(kWindowHeightKey)) return kDefaultWindowSize;
    // Each side is raised to its minimum separately, so a stored value that is too small cannot
    // come back.
    return {std::max(p.getInt(kWindowWidthKey), kMinWindowSize.w),
            std::max(p.getInt(kWindowHeightKey), kMinWindowSize.h)};
}

OptionsWindow::WindowPosition OptionsWindow::GetWindowPosition() {
    // Anything other than the stored value for Remembered, including an unknown number, reads as
    // Centred.
    return engine().prefs.getInt(kWindowPositionKey) == static_cast<int>(WindowPosition::Remembered)
               ? WindowPosition::Remembered
               : WindowPosition::Centred;
}

void OptionsWindow::StoreWindowSize(WindowSize s) {
    Prefs& p = engine().prefs;
    s.w = std::max(s.w, kMinWindowSize.w);
    s.h = std::max(s.h, kMinWindowSize.h);
    // Skips the write when nothing changed. The key test is needed because GetWindowSize answers
    // with the default when nothing is stored, and a first store of just that size would otherwise
    // be skipped.
    if (p.hasKey(kWindowWidthKey) && GetWindowSize() == s) return;
    p.setInt(kWindowWidthKey, s.w);
    p.setInt(kWindowHeightKey, s.h);
}

void OptionsWindow::StoreWindowPlace(int x, int y) {
    Prefs& p = engine().prefs;
    // Without the key test, a place equal to what getInt returns for a missing key would be taken
    // as already stored. The two coordinates are written together, so testing the x key is enough.
    if (p.hasKey(kWindowXKey) && p.getInt(kWindowXKey) == x && p.getInt(kWindowYKey) == y) return;
    p.setInt(kWindowXKey, x);
    p.setInt(kWindowYKey, y);
}

void OptionsWindow::ChangeGraphicsQuality(int id) {
    engine().prefs.setInt(kGraphicsQualityKey, id);
    GraphicsQualityDropdown.value = id;
    // Reads the preference back, so it has to be stored first.
    UpdateGraphicsQuality();
}

void OptionsWindow::UpdateGraphicsQuality() {
    const int n = engine().prefs.getInt(kGraphicsQualityKey);
    AutoQualityChooser* chooser = scene().findObjectOfType<AutoQualityChooser>(true);
    // Zero means automatic: the chooser is switched on and the level is left to it. For a fixed
    // choice it is switched off, so that it does not work against the player's level.
    if (n == 0) {
        if (chooser) chooser->gameObject()->setActive(true);
        return;
    }
    if (chooser) chooser->gameObject()->setActive(false);
    const int levels = static_cast<int>(engine().render.qualityNames.size());
    // The first fixed option is the highest level; a stored value beyond the list means the lowest.
    int level = levels - n;
    // With six levels, option 1 gives level 5 and option 6 gives level 0; a stored 9 gives -3,
    // which is raised to 0.
    if (level < 0) level = 0;
    // Catches negative stored values: with six levels, -1 gives 7, which is cut to 5.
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
    // All setups are switched off before the chosen one goes on, so no two are active together.
    // References whose object is gone are skipped.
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
    // A copy for the running game, set here so that the change counts at once and not just in the
    // stored value.
    UIGamePlayMain::GlobalSensivity = v;
}

// Takes the scale as it is stored, not the slider position; movements of the slider come in
// through Options_OnGUIScaleSliderMoved, which converts them first.
void OptionsWindow::Options_OnGUIScaleChanged(float v) {
    DataSystem::SetPlayerGUISCale(v);
    SliderGUISCale.value = GUIScaleSliderPosition(v);
    UpdateGUISCaleFromUserPrefs();
}

float OptionsWindow::GUIScaleSliderPosition(float storedScale) const {
    // Reflects the value about the middle of the slider's range: on a slider from 0 to 1, a stored
    // 0.6 sits at 0.4, and position 0.4 turns back into 0.6.
    return SliderGUISCale.minValue + SliderGUISCale.maxValue - storedScale;
}

void OptionsWindow::Options_OnGUIScaleSliderMoved(float position) {
    // The mirror is its own inverse.
    Options_OnGUIScaleChanged(GUIScaleSliderPosition(position));
}

const char* OptionsWindow::VolumePrefKey(SoundChannel ch) {
    // Indexed directly by the channel, without a range check: the entries must follow the order of
    // SoundChannel, and a new channel needs a key here and in MutePrefKey.
    static const char* const keys[] = {"volume_master", "volume_effects", "volume_ambience"};
    return keys[static_cast<int>(ch)];
}

const char* OptionsWindow::MutePrefKey(SoundChannel ch) {
    static const char* const keys[] = {"mute_master", "mute_effects", "mute_ambience"};
    return keys[static_cast<int>(ch)];
}

float OptionsWindow::GetVolume(SoundChannel ch) {
    // Full volume until the player chooses otherwise.
    return std::clamp(engine().prefs.getFloat(VolumePrefKey(ch), 1.f), 0.f, 1.f);
}

bool OptionsWindow::GetMute(SoundChannel ch) {
    return engine().prefs.getInt(MutePrefKey(ch)) != 0;
}

void OptionsWindow::Options_OnVolumeChanged(SoundChannel ch, float v) {
    // Limited before anything else, so preference, slider and audio agree: 1.4 becomes 1 in all
    // three.
    v = std::clamp(v, 0.f, 1.f);
    engine().prefs.setFloat(VolumePrefKey(ch), v);
    VolumeSliders[static_cast<int>(ch)].value = v;
    UpdateSoundFromUserPrefs();
}

// Muting leaves the stored volume alone, so turning it off brings back the level from before.
void OptionsWindow::Options_OnMuteChanged(SoundChannel ch, bool on) {
    engine().prefs.setInt(MutePrefKey(ch), on ? 1 : 0);
    MuteToggles[static_cast<int>(ch)].isOn = on;
    UpdateSoundFromUserPrefs();
}

void OptionsWindow::UpdateSoundFromUserPrefs() {
    AudioWorld& a = engine().audio;
    a.masterVolume = GetVolume(SoundChannel::Master);
    a.masterMute = GetMute(SoundChannel::Master);
    // The window's channels and the audio world's categories are separate enumerations, so they
    // are paired by name and not cast into each other. Master is no category and has its own
    // fields above.
    const std::pair<SoundChannel, AudioCategory> cats[] = {{SoundChannel::Effects, AudioCategory::Effects},
                                                           {SoundChannel::Ambience, AudioCategory::Ambience}};
    for (const auto& [ch, cat] : cats) {
        a.categoryVolume[static_cast<int>(cat)] = GetVolume(ch);
        a.categoryMute[static_cast<int>(cat)] = GetMute(ch);
    }
}

void OptionsWindow::UpdateGUISCaleFromUserPrefs() {
    const float s = DataSystem::GetPlayerGUIScale();
    // A scale of 0 gives 800 × 600, 0.6 gives 920 × 720 and 1 gives 1000 × 800.
    screen_->CanvasScalerForCanvas1.referenceResolution = Vec2{800.f + 200.f * s, 600.f + 200.f * s};
}

void OptionsWindow::Options_OnMultiplayerChanged(bool on) {
    // Read when the game starts: the network manager stays in the scene or leaves it then.
    engine().prefs.setInt(NetworkManager::kPrefEnabled, on ? 1 : 0);
    MultiplayerToggle.isOn = on;
}

void OptionsWindow::Options_OnDrawDistanceChanged(float sliderValue) {
    DrawDistSlider.value = sliderValue;
    if (CoreGameplay::Singleton) CoreGameplay::Singleton->SetDrawDistance(sliderValue);
}

// Does its work once: the flag checked at the top is marked as used at the end. It stores a scale
// but does not touch the canvas, which is the work of UpdateGUISCaleFromUserPrefs.
void OptionsWindow::ApplyFirstRunGUIScale() {
    CoreGameplay* core = CoreGameplay::Singleton;
    if (!core || !core->IsUsingGUIScaleFirstTime()) return;
    if (deviceModel.find("iPad") != std::string::npos) {
        DataSystem::SetPlayerGUISCale(0.6f);
        screen_->ShowNotification(tr("我们改进了 iPad 的 GUI 比例。\n 您可以在选项中更改它！"));
    } else {
        DataSystem::SetPlayerGUISCale(0.f);
        // Someone playing for the very first time gets the scale without the message about
        // changing it.
        if (!core->bIsPlayingFirstTime)
            screen_->ShowNotification(
                tr("你想改变你的 GUI 比例吗？ \n您可以在游戏选项中更改它。\n 玩得开心！"));
    }
    core->SetUsingGUISCaleFirstTime();
}

const std::vector<std::string>& OptionsWindow::LanguageCodes() {
    static const std::vector<std::string> codes = {"zh", "en"};
    return codes;
}

void OptionsWindow::ChangeLanguage(int id) {
    const auto& codes = LanguageCodes();
    if (id < 0 || id >= static_cast<int>(codes.size())) return;
    // Stored before ApplyLanguage runs, because that finds the wanted language by reading this
    // preference.
    engine().prefs.setString(kLanguageKey, codes[static_cast<size_t>(id)]);
    LanguageDropdown.value = id;
    // At once: the window the player chose it in speaks the new language in the same frame.
    if (ApplyLanguage()) screen_->OnLanguageChanged();
}

// The player's own choice comes first, then the language of the environment, then the fallback. A
// stored code that is not in the list is treated as no choice.
std::string OptionsWindow::GetLanguage() {
    const auto& codes = LanguageCodes();
    const std::string v = engine().prefs.getString(kLanguageKey);
    if (std::find(codes.begin(), codes.end(), v) != codes.end()) return v;
    // The environment stays as the program found it: read once, asked every frame.
    static const std::string asked = i18n::languageFromEnvironment(codes);
    return asked.empty() ? kFallbackLanguage : asked;
}

bool OptionsWindow::ApplyLanguage() {
    const std::string want = GetLanguage();
    // Returns false when nothing changes, so repeated calls are cheap and the caller refreshes its
    // texts only after a real switch.
    if (want == i18n::language()) return false;
    i18n::setLanguage(want);
    return true;
}
