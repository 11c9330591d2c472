// The game screen's menus, options, gold shop, daily reward, help and heads-up display, in the
// whole game scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/CoreGameplay.h"
#include "core/DataSystem.h"
#include "engine/Audio.h"
#include "environment/AutoQualityChooser.h"
#include "persistence/MapSystem.h"
#include "player/PlayerLifeFunctionsSystem.h"
#include "player/PlayerSystem.h"
#include "score/PurseAndDate.h"
#include "screens/UIGamePlayMain.h"
#include "sound/SoundSystem.h"
#include "support/GameFixture.h"

namespace {

// Runs the game's screens as a player would, through button presses, window methods and script
// commands, then checks window flags, label texts, stored preferences and engine state. SetUp runs
// the fixture's own set-up and then two frames, so a test begins in the main menu. Tests that need
// a running game call newMap first; the rest work on the windows directly. The screens, player,
// sound and gold are reached through singletons and static calls, so a value set in one place can
// be read back in another. Most results appear after a frame or two, which is why frames() stands
// between an action and its check.
class ScreensTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        frames(2);
    }
    // Looks the singleton up on every call instead of keeping a reference, so it still finds the
    // right object after a test has stopped and started the game.
    UIGamePlayMain& ui() { return *UIGamePlayMain::Singleton; }
    // Gives an empty string while no notification is shown, so text left in a hidden label cannot
    // satisfy a check.
    std::string notification() { return ui().IsNotificationShown() ? ui().NotificationText.text : ""; }
    // Clicks a button without needing one in the scene: a temporary handler carries the type and
    // data, and OnClicked acts on them as for a real entry.
    void press(ButtonType t, const std::string& data = "") {
        DefaultButtonHandler h;
        h.BtnType = t;
        h.DataStr = data;
        h.OnClicked();
    }
    // Walks the player's path to a new map: open the window, type the name, press create. It does
    // not check that the map was accepted, so a caller passing a bad name reads notification()
    // afterwards. The two frames let an accepted map finish loading before the caller looks at the
    // game.
    void newMap(const std::string& name) {
        press(ButtonType::Show_CreateMap);
        ui().menus.Input_NewGameName.text = name;
        press(ButtonType::CreateMap);
        frames(2);
    }
};

// ---------------------------------------------------------------------------------------------
// Menus and the map list

TEST_F(ScreensTest, StartsInTheMainMenuWithTheMultiplayerButtonHidden) {
    EXPECT_TRUE(ui().menus.Overlay_Menu.active);
    EXPECT_TRUE(ui().menus.WindowMain.active);
    EXPECT_FALSE(ui().hud.Hud.active);
    EXPECT_FALSE(ui().menus.MultiplayerButton.active);
    EXPECT_FALSE(ui().menus.ResumeBtn.active);
    EXPECT_FALSE(ui().menus.gameStared);
}

TEST_F(ScreensTest, AnEmptyMapListOpensTheNewGameWindow) {
    // Relies on the fixture starting with no saved maps. The list then gives way to the new game
    // window instead of showing empty.
    ui().menus.ShowLocalMaps();
    EXPECT_TRUE(ui().menus.WindowNewGame.active);
    EXPECT_FALSE(ui().menus.WindowGameList.active);
    EXPECT_EQ(notification(), "您没有地图，\n创建一个新地图！");
}

TEST_F(ScreensTest, NewMapNamesAreCheckedThenTheMapIsPlayed) {
    // An empty name must be refused before anything starts, so gameStared is still false and the
    // next call begins from the main menu.
    newMap("");
    EXPECT_EQ(notification(), "名字太短了。");
    EXPECT_FALSE(ui().menus.gameStared);

    newMap("my_raft");
    EXPECT_TRUE(ui().menus.gameStared);
    EXPECT_TRUE(ui().menus.IsGameMenuMode);
    EXPECT_TRUE(ui().hud.Hud.active);
    EXPECT_FALSE(ui().menus.Overlay_Menu.active);
    EXPECT_FALSE(ui().menus.MapLoadingScreen.active);

    // Pausing brings the menu back with the first map already saved, so using its name again is a
    // duplicate. The refusal must leave the current map as it was.
    press(ButtonType::Pause);
    newMap("my_raft");
    EXPECT_EQ(notification(), "地图存在。\n 选择另一个名称。");
    EXPECT_EQ(MapSystem::curMapID.value_or(""), "my_raft");
}

TEST_F(ScreensTest, TheMapListShowsNamesWithSpacesAndThePreviewInCapitals) {
    newMap("my_raft");
    press(ButtonType::Pause);
    ui().menus.ShowLocalMaps();
    ASSERT_TRUE(ui().menus.WindowGameList.active);
    ASSERT_EQ(ui().menus.ScrollView_GameList.size(), 1u);
    // This refers to an element inside the list, so it may only be used while the list is not
    // rebuilt.
    const DefaultButtonHandler& entry = ui().menus.ScrollView_GameList[0];
    EXPECT_EQ(entry.Txt.text, "my raft");
    // Three forms of one name are in play: the stored "my_raft", the label "my raft" and the
    // preview "MY RAFT". Only the stored form, kept in DataStr, identifies the map, and it is what
    // ends up in selectedLocalMap.
    EXPECT_EQ(entry.DataStr, "my_raft");
    EXPECT_EQ(entry.BtnType, ButtonType::LoadMap);
    entry.OnClicked();
    EXPECT_TRUE(ui().menus.LocalMapInfoColumn.active);
    EXPECT_EQ(ui().menus.LocalMapName.text, "MY RAFT");
    EXPECT_EQ(ui().menus.selectedLocalMap, "my_raft");
}

TEST_F(ScreensTest, PauseAndResumeMoveTheGameTimeOnlyOnceAMapHasLoaded) {
    // With no map loaded there is nothing to pause: the time scale must stay at 1 and the resume
    // button hidden, whichever of the two buttons is pressed.
    press(ButtonType::Pause);
    EXPECT_EQ(Main::FixedTimeScale, 1.f);
    EXPECT_FALSE(ui().menus.ResumeBtn.active);
    press(ButtonType::Resume);
    EXPECT_EQ(Main::FixedTimeScale, 1.f);
    EXPECT_FALSE(ui().menus.ResumeBtn.active);

    newMap("paused");
    press(ButtonType::Pause);
    // From here a map is loaded, so pausing stops game time with a scale of 0, swaps the display
    // for the menu and offers the resume button. Resuming must undo all of this.
    EXPECT_EQ(Main::FixedTimeScale, 0.f);
    EXPECT_TRUE(ui().menus.Overlay_Menu.active);
    EXPECT_TRUE(ui().menus.WindowMain.active);
    EXPECT_TRUE(ui().menus.ResumeBtn.active);
    EXPECT_FALSE(ui().hud.Hud.active);
    EXPECT_TRUE(DataSystem::Singleton->exists("paused.sav")) << "pausing saves";
    press(ButtonType::Resume);
    EXPECT_EQ(Main::FixedTimeScale, 1.f);
    EXPECT_FALSE(ui().menus.Overlay_Menu.active);
    EXPECT_TRUE(ui().hud.Hud.active);
}

TEST_F(ScreensTest, RatingStarsLightUpToTheOneTapped) {
    // The argument counts stars from 1 while the vector counts from 0, so tapping star 3 lights
    // indexes 0, 1 and 2 and leaves 3 and 4 in the dull colour.
    ui().menus.Rating_OnPointerDownOnStar(3);
    ASSERT_EQ(ui().menus.RatingStars.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        const Vec4 c = ui().menus.RatingStars[i].color;
        if (i < 3)
            EXPECT_EQ(c, Vec4(1.f, 185.f / 255.f, 0.f, 1.f)) << i;
        else
            EXPECT_EQ(c, Vec4(122.f / 255.f, 106.f / 255.f, 65.f / 255.f, 1.f)) << i;
    }
    // A tap on a star is also what permits the rating to be sent on.
    EXPECT_TRUE(ui().menus.allowRating);
}

// ---------------------------------------------------------------------------------------------
// Options

TEST_F(ScreensTest, GraphicsOptionsCountDownFromTheHighestLevel) {
    // The expected levels below depend on there being six: a choice n from 1 to 6 gives level 6 -
    // n, so 1 gives 5 and 6 gives 0. Another number of levels would need new figures here.
    ASSERT_EQ(eng().render.qualityNames.size(), 6u);
    AutoQualityChooser* chooser = eng().scene.findObjectOfType<AutoQualityChooser>(true);
    ASSERT_NE(chooser, nullptr);
    ui().options.ChangeGraphicsQuality(1);
    EXPECT_EQ(eng().render.qualityLevel, 5);
    // A fixed choice switches the automatic chooser's object off, and choice 0 switches it on
    // again.
    EXPECT_FALSE(chooser->gameObject()->activeSelf());
    ui().options.ChangeGraphicsQuality(6);
    EXPECT_EQ(eng().render.qualityLevel, 0);
    ui().options.ChangeGraphicsQuality(0);
    EXPECT_TRUE(chooser->gameObject()->activeSelf()) << "automatic again";
    EXPECT_EQ(eng().prefs.getInt("setting_graphics_quality"), 0);
}

TEST_F(ScreensTest, WaterQualityShowsOneSetupOrNoneBeyondTheList) {
    // The list has indexes 0 and 1, so choice 2 lies just past its end and must switch both setups
    // off rather than fail.
    ASSERT_EQ(ui().options.WaterQualitis.size(), 2u);
    // Plain pointers to objects the list owns; they are good only as long as the list keeps its
    // entries.
    GameObject* a = ui().options.WaterQualitis[0].get();
    GameObject* b = ui().options.WaterQualitis[1].get();
    ui().options.ChangeWaterQuality(1);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_TRUE(b->activeSelf());
    ui().options.ChangeWaterQuality(2);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_FALSE(b->activeSelf());
    // Going back to 0 shows that a setup switched off by the choice beyond the list can be
    // switched on again.
    ui().options.ChangeWaterQuality(0);
    EXPECT_TRUE(a->activeSelf());
    EXPECT_FALSE(b->activeSelf());
}

TEST_F(ScreensTest, GuiScaleSetsTheReferenceResolution) {
    // This method takes the stored scale, not the slider position: 0 gives the smaller canvas and
    // 1 the larger, which makes the interface smaller. The slider runs the other way.
    ui().options.Options_OnGUIScaleChanged(0.f);
    EXPECT_EQ(ui().CanvasScalerForCanvas1.referenceResolution, Vec2(800.f, 600.f));
    ui().options.Options_OnGUIScaleChanged(1.f);
    EXPECT_EQ(ui().CanvasScalerForCanvas1.referenceResolution, Vec2(1000.f, 800.f));
    EXPECT_FLOAT_EQ(DataSystem::GetPlayerGUIScale(), 1.f);
}

TEST_F(ScreensTest, OpeningTheOptionsReadsEveryStoredSetting) {
    // The settings are changed through their handlers while the window is not opened, with values
    // that differ from one another where possible, so a widget filled from the wrong setting shows
    // up.
    ui().options.ChangeWaterQuality(1);
    ui().options.ChangeDifficulity(2);
    ui().options.SetControllingMode(1);
    ui().options.Options_OnSensivityChanged(1.5f);
    ui().options.Options_OnDrawDistanceChanged(0.25f);
    // Hidden by hand so that the check for an open window can only pass because of the button
    // press that follows.
    ui().options.OptionsWin.active = false;
    press(ButtonType::Options);
    EXPECT_TRUE(ui().options.OptionsWin.active);
    EXPECT_TRUE(ui().menus.Btn_Back.active);
    EXPECT_EQ(ui().options.WaterQualityDropdown.value, 1);
    EXPECT_EQ(ui().options.DropdownDifficulity.value, 2);
    EXPECT_EQ(ui().options.DropdownControllingMode.value, 1);
    EXPECT_FLOAT_EQ(ui().options.SensivitySlider.value, 1.5f);
    EXPECT_FLOAT_EQ(UIGamePlayMain::GlobalSensivity, 1.5f);
    EXPECT_FLOAT_EQ(ui().options.DrawDistSlider.value, 0.25f);
    // The stored draw distance is the slider turned round: 1 - 0.25 = 0.75. The slider check above
    // it proves that opening the window turns the value back.
    EXPECT_FLOAT_EQ(eng().prefs.getFloat("draw_distance"), 0.75f);
    EXPECT_EQ(Main::GetDifficulityRaw(), 2);
}

TEST_F(ScreensTest, TheInterfaceSizeSliderGrowsTheInterfaceToTheRight) {
    // The screens are drawn at screen height / reference height pixels per unit: a smaller
    // reference height is a larger interface.
    float lastHeight = 1e9f;
    // The positions must stay in rising order, because each height is compared with the one
    // before. The starting value of 1e9 lets the first position through, where the stored scale is
    // 1 and the height 800; the last position ends at 600.
    for (float position : {0.f, 0.25f, 0.75f, 1.f}) {
        ui().options.Options_OnGUIScaleSliderMoved(position);
        const float h = ui().CanvasScalerForCanvas1.referenceResolution.y;
        EXPECT_LT(h, lastHeight) << position;
        lastHeight = h;
        // The stored scale keeps its meaning: 0 is the 800 x 600 canvas, 1 the 1000 x 800 one.
        EXPECT_FLOAT_EQ(DataSystem::GetPlayerGUIScale(), 1.f - position);
    }
    EXPECT_EQ(ui().CanvasScalerForCanvas1.referenceResolution, Vec2(800.f, 600.f));
    // Opened again, the slider stands where it was left.
    ui().options.Options_OnGUIScaleSliderMoved(0.3f);
    // The slider was left at 0.3, which stores a scale of 0.7. Opening the window has to turn that
    // back into 1 - 0.7 = 0.3.
    press(ButtonType::Options);
    EXPECT_FLOAT_EQ(ui().options.SliderGUISCale.value, 0.3f);
}

TEST_F(ScreensTest, VolumesAndMutesAreKeptAndReachTheSoundOutputAtOnce) {
    using Ch = OptionsWindow::SoundChannel;
    // Used only until the game is stopped below. After the restart the test asks eng() for the
    // audio again instead of trusting this reference.
    AudioWorld& a = eng().audio;
    // Full volume until chosen; the sea and the wind are ambience, the other sources effects.
    EXPECT_FLOAT_EQ(a.masterGain(), 1.f);
    SoundSystem* ss = SoundSystem::Singleton;
    ASSERT_NE(ss, nullptr);
    EXPECT_EQ(ss->AudioSource_Water->category, AudioCategory::Ambience);
    EXPECT_EQ(ss->AudioSource_Wind->category, AudioCategory::Ambience);
    EXPECT_EQ(ss->AudioSource_PlayerFX->category, AudioCategory::Effects);
    EXPECT_EQ(ss->AudioSource_NotInGame->category, AudioCategory::Effects);

    // Three different volumes, so that a channel wired to the wrong gain cannot pass by chance.
    ui().options.Options_OnVolumeChanged(Ch::Master, 0.8f);
    ui().options.Options_OnVolumeChanged(Ch::Effects, 0.5f);
    ui().options.Options_OnVolumeChanged(Ch::Ambience, 0.25f);
    EXPECT_FLOAT_EQ(a.masterGain(), 0.8f);
    EXPECT_FLOAT_EQ(a.categoryGain(AudioCategory::Effects), 0.5f);
    EXPECT_FLOAT_EQ(a.categoryGain(AudioCategory::Ambience), 0.25f);
    // A mute forces its own gain to 0 and leaves the others alone: effects stay at 0.5 here.
    ui().options.Options_OnMuteChanged(Ch::Ambience, true);
    EXPECT_FLOAT_EQ(a.categoryGain(AudioCategory::Ambience), 0.f);
    EXPECT_FLOAT_EQ(a.categoryGain(AudioCategory::Effects), 0.5f);
    ui().options.Options_OnMuteChanged(Ch::Master, true);
    EXPECT_FLOAT_EQ(a.masterGain(), 0.f);
    // The preferences hold volume and mute under separate keys, so muting does not overwrite the
    // chosen volume.
    EXPECT_FLOAT_EQ(eng().prefs.getFloat("volume_effects"), 0.5f);
    EXPECT_EQ(eng().prefs.getInt("mute_ambience"), 1);

    // A new start hands the kept values to the output before anything plays, and the window
    // shows them.
    stopGame();
    // Nothing is set again after this start, so the gains checked below can only come from the
    // stored preferences.
    startGame();
    frames(2);
    EXPECT_FLOAT_EQ(eng().audio.masterGain(), 0.f);
    EXPECT_FLOAT_EQ(eng().audio.categoryGain(AudioCategory::Effects), 0.5f);
    EXPECT_FLOAT_EQ(eng().audio.categoryGain(AudioCategory::Ambience), 0.f);
    press(ButtonType::Options);
    // The slider shows the kept 0.25 although the ambience gain is 0, because the window shows the
    // volume and the mute separately.
    EXPECT_FLOAT_EQ(ui().options.VolumeSliders[static_cast<int>(Ch::Ambience)].value, 0.25f);
    EXPECT_TRUE(ui().options.MuteToggles[static_cast<int>(Ch::Master)].isOn);
    EXPECT_FALSE(ui().options.MuteToggles[static_cast<int>(Ch::Effects)].isOn);
    // Lifting the mute brings back 0.8, the master volume chosen before the restart.
    ui().options.Options_OnMuteChanged(Ch::Master, false);
    EXPECT_FLOAT_EQ(eng().audio.masterGain(), 0.8f);
}

// ---------------------------------------------------------------------------------------------
// Gold shop

TEST_F(ScreensTest, AServiceTooDearChangesNothing) {
    // One gold short of the price of 5. The refusal must come before either effect: no gold is
    // taken and the hour stays at 12.
    DataSystem::API_SetGold(4);
    eng().sky->setHour(12.f);
    UIExtrasItem day;
    day.PurchType = PurchaseForGold::SetDay;
    day.Amount = 5;
    ui().goldShop.RequestPurchaseForGold(day);
    EXPECT_EQ(notification(), "金币不够！");
    EXPECT_EQ(DataSystem::API_GetGold(), 4);
    EXPECT_NEAR(eng().sky->hour(), 12.f, 0.01f);

    // Exactly the price is enough: 5 - 5 leaves 0, and the service sets the clock to 6.
    DataSystem::API_SetGold(5);
    ui().goldShop.RequestPurchaseForGold(day);
    EXPECT_EQ(notification(), "购买完成！");
    EXPECT_EQ(DataSystem::API_GetGold(), 0);
    EXPECT_NEAR(eng().sky->hour(), 6.f, 0.01f);
}

TEST_F(ScreensTest, ASecondSharkBreakDoesNotExtendTheFirst) {
    newMap("shark_break");
    DataSystem::API_SetGold(100);
    UIExtrasItem item;
    item.PurchType = PurchaseForGold::DisableSharkAttackPlayer;
    item.Amount = 1;
    CoreGameplay* core = CoreGameplay::Singleton;
    ui().goldShop.RequestPurchaseForGold(item);
    EXPECT_TRUE(core->IsSharkAttackPlayerDisabled);
    // 300 frames of 0.1 s are 30 s of game time, so the second purchase falls in the middle of the
    // first break.
    frames(300, 0.1f);
    ui().goldShop.RequestPurchaseForGold(item);
    // Another 29 s make 59 s since the first purchase, just inside the break. The 20 frames after
    // that reach 61 s, when it must be over; a break restarted at 30 s would still be running
    // then.
    frames(290, 0.1f);
    EXPECT_TRUE(core->IsSharkAttackPlayerDisabled);
    frames(20, 0.1f);
    EXPECT_FALSE(core->IsSharkAttackPlayerDisabled) << "60 s after the first purchase";
}

TEST_F(ScreensTest, EveryShopEntryShowsItsPriceInGold) {
    ASSERT_EQ(ui().goldShop.GoldShopItems.size(), 10u);
    // The label must be built from the same Amount that the purchase charges, so the price shown
    // and the price paid cannot drift apart.
    for (const UIExtrasItem& item : ui().goldShop.GoldShopItems) {
        EXPECT_GT(item.Amount, 0);
        EXPECT_EQ(item.TxtWithAmount.text, std::to_string(item.Amount) + " 金币");
    }
}

// ---------------------------------------------------------------------------------------------
// Daily reward

struct DailyCase {
    // Stored as last_reward_day. It keeps growing past five; the position in the row of five is
    // the counter modulo 5.
    int counter;
    int lastMonthDay;  // today is the 10th
    // The expected tick for each of the five entries, in the order shown.
    std::vector<bool> ticked;
    // An index into DailyRewards counted from 0, so it is one less than the day number on the
    // label.
    int todayEntry;  // -1: none
    bool claimable;
};

TEST_F(ScreensTest, DailyRewardLayoutForSeveralCounters) {
    // On a day not yet claimed, the entries before counter % 5 are ticked and the one at that
    // index is next: counter 7 gives 2, so two ticks and entry index 2. Once today is claimed
    // there is no entry for today, which gives -1, and the button is off. The last row uses 41,
    // which no month has, to show that a stored day is only tested for being equal to today.
    const DailyCase cases[] = {
        {0, 0, {false, false, false, false, false}, 0, true},     // never claimed
        {7, 9, {true, true, false, false, false}, 2, true},       // 7 % 5 = 2, claimed yesterday
        {7, 10, {true, true, true, false, false}, -1, false},     // claimed today: entry 3 ticked
        {4, 9, {true, true, true, true, false}, 4, true},         // the fifth day is next
        {5, 10, {true, false, false, false, false}, -1, false},   // wrapped, today's was the fifth
        {3, 10 + 31, {true, true, true, false, false}, 3, true},  // any other day of the month
    };
    // Fixes today as the 10th so the results do not depend on the date of the run.
    ui().dailyReward.todayOverrideForTests = 10;
    for (const DailyCase& c : cases) {
        eng().prefs.setInt("last_reward_day", c.counter);
        eng().prefs.setInt("last_reward_day_month", c.lastMonthDay);
        // Lays the window out again from the two preferences just written, so they must be set
        // before this call.
        ui().dailyReward.ProcessDailyRewards();
        // Puts the case's numbers into any failure message, since all cases share the checks
        // below.
        SCOPED_TRACE("counter " + std::to_string(c.counter) + " last " + std::to_string(c.lastMonthDay));
        ASSERT_EQ(ui().dailyReward.DailyRewards.size(), 5u);
        for (size_t i = 0; i < 5; ++i) {
            const DailyRewardItem& r = ui().dailyReward.DailyRewards[i];
            EXPECT_EQ(r.Checkmark.active, c.ticked[i]) << "entry " << i + 1;
            EXPECT_EQ(r.TxtDay.text, "第" + std::to_string(i + 1) + "天");
            EXPECT_EQ(r.TxtAmount.text, std::to_string(r.amount) + " C");
            const int D = c.counter % 5;
            // Days after the next one are dimmed. With D = 2, a day above 3 gets 0.6, while day 3
            // itself and the days before it stay at full strength.
            EXPECT_FLOAT_EQ(r.groupAlpha, r.day > D + 1 ? 0.6f : 1.f) << "entry " << i + 1;
        }
        EXPECT_EQ(ui().dailyReward.TodayDailyRewardItem, c.todayEntry);
        EXPECT_EQ(ui().dailyReward.ClaimRwrd.interactable, c.claimable);
        // The two groups of elements are opposites: one is shown while the reward can be claimed,
        // the other when it cannot.
        EXPECT_EQ(ui().dailyReward.ElementsToShowBeforeClaimed.at(0).active, c.claimable);
        EXPECT_EQ(ui().dailyReward.ElementsToShowAfterClaimed.at(0).active, !c.claimable);
    }
}

TEST_F(ScreensTest, ClaimingPaysTodaysAmountOnceUntilTheDayChanges) {
    ui().dailyReward.todayOverrideForTests = 10;
    // Counter 7 and a last claim on the 9th make index 2 today's entry, since 7 % 5 = 2. That is
    // the entry whose amount is read before claiming.
    eng().prefs.setInt("last_reward_day", 7);
    eng().prefs.setInt("last_reward_day_month", 9);
    DataSystem::API_SetGold(0);
    ui().dailyReward.ProcessDailyRewards();
    const int amount = ui().dailyReward.DailyRewards[2].amount;
    ui().dailyReward.ClaimReward();
    frames(2);
    EXPECT_EQ(DataSystem::API_GetGold(), amount);
    EXPECT_EQ(notification(), "您已收到每日奖励，\n明天回来获得更有价值的！");
    // Both values must move together: the counter selects the next entry, and the stored day 10 is
    // what blocks a second claim today.
    EXPECT_EQ(eng().prefs.getInt("last_reward_day"), 8);
    EXPECT_EQ(eng().prefs.getInt("last_reward_day_month"), 10);
    EXPECT_FALSE(ui().dailyReward.ClaimRwrd.interactable);
    EXPECT_TRUE(ui().dailyReward.DailyRewards[2].Checkmark.active);

    // Claiming again the same day, or a stray report from the host, pays nothing.
    ui().dailyReward.ClaimReward();
    ui().RaftShowRewardAd(RewardAdType::DailyReward);
    frames(2);
    EXPECT_EQ(DataSystem::API_GetGold(), amount);
    EXPECT_EQ(eng().prefs.getInt("last_reward_day"), 8);

    // The next day opens the next entry: the counter is now 8, and 8 % 5 = 3.
    ui().dailyReward.todayOverrideForTests = 11;
    ui().dailyReward.ProcessDailyRewards();
    EXPECT_TRUE(ui().dailyReward.ClaimRwrd.interactable);
    EXPECT_EQ(ui().dailyReward.TodayDailyRewardItem, 3);
}

// ---------------------------------------------------------------------------------------------
// Help topics

TEST_F(ScreensTest, HelpTopicsFollowTheDropDownOrder) {
    ui().help.OnHelpTopicChanged(2);
    EXPECT_EQ(ui().help.HelpTopicDesc.text,
              HelpWindow::GetTextForHelpTopics(HelpWindow::HelpTopics::AboutShark));
    // rfind with position 0 can match only at the start, so a result of 0 means the text begins
    // with these words.
    EXPECT_EQ(ui().help.HelpTopicDesc.text.rfind("鲨鱼非常具有攻击性和危险性", 0), 0u);
    ui().help.OnHelpTopicChanged(1);
    EXPECT_EQ(ui().help.HelpTopicDesc.text,
              HelpWindow::GetTextForHelpTopics(HelpWindow::HelpTopics::GettingStarted));
    // Values on both sides of the topic range, the negative one included, must give a single
    // space, not an empty string or a read outside the topics.
    for (int bad : {0, 17, -1}) {
        ui().help.OnHelpTopicChanged(bad);
        EXPECT_EQ(ui().help.HelpTopicDesc.text, " ") << bad;
    }
    // Topic 16 has no fixed text: it is written from the key bindings when shown, as the test of
    // the controls topic checks.
    EXPECT_EQ(HelpWindow::GetTextForHelpTopics(static_cast<HelpWindow::HelpTopics>(16)), " ");
    // Fifteen different texts, one per topic.
    std::vector<std::string> seen;
    for (int i = 1; i <= 15; ++i) {
        ui().help.OnHelpTopicChanged(i);
        // The size is in bytes, and a Chinese character takes three in UTF-8, so this asks for
        // about seven characters at least: enough to rule out the single space.
        EXPECT_GT(ui().help.HelpTopicDesc.text.size(), 20u);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), ui().help.HelpTopicDesc.text), 0) << i;
        seen.push_back(ui().help.HelpTopicDesc.text);
    }
}

// Whether a text still holds Chinese characters or punctuation (what a missing entry leaves).
bool hasCjk(const std::string& s) {
    // Written as i + 2 < size() because size() - 2 would wrap round for a string shorter than two
    // bytes. Such short strings simply give false.
    for (size_t i = 0; i + 2 < s.size(); ++i) {
        // Goes through unsigned char because plain char may be signed, and a byte above 0x7F would
        // then widen to a huge value.
        const auto b = [&](size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(s[i + k])); };
        // Only a byte of the form 1110xxxx opens a three-byte UTF-8 character. ASCII and
        // continuation bytes are passed over, which is why the loop can step one byte at a time.
        if ((b(0) & 0xF0) != 0xE0) continue;
        // Joins 4 + 6 + 6 bits into the code point. The bracket 「 is E3 80 8C: 0x3000 | 0 | 0x0C =
        // 0x300C, inside the first range below.
        const unsigned cp = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
        // The first range holds CJK punctuation and the common characters, the second the
        // full-width forms such as the colon used in the bindings list. Characters of four bytes
        // are not looked for.
        if ((cp >= 0x3000 && cp <= 0x9FFF) || (cp >= 0xFF00 && cp <= 0xFFEF)) return true;
    }
    return false;
}

TEST_F(ScreensTest, TheControlsTopicIsWrittenFromTheBindingsWhenShownAndReadsInEnglish) {
    // Opens the topic through the script and returns a copy of the text, so an earlier result does
    // not change when the window is written again.
    auto shown = [&] {
        run("help-topic 16\n");
        return ui().help.HelpTopicDesc.text;
    };
    std::string t = shown();
    EXPECT_EQ(ui().help.HelpTopicsDropdown.options.at(16), "操作说明");
    // Some actions appear twice, once with their key and once with their pad button: jump is both
    // the space bar and A. Both lists must be in the one text.
    for (const char* line :
         {"「前进」：W", "「库存」：I", "「制作」：C", "「物品商店」：B", "「菜单」：Esc", "「跳」：空格",
          "「使用」：鼠标左键", "「跳」：A", "「库存」：Y", "「菜单」：开始键"})
        EXPECT_NE(t.find(line), std::string::npos) << line << "\n" << t;
    // The developer keys belong to --dev runs, not to the player's help.
    EXPECT_EQ(t.find("截图"), std::string::npos);

    // Rebound keys and buttons: the topic says so the next time the window opens on it.
    run("bind-key Inventory 24\n");
    // Written straight into the preferences, so the topic has to pick up the stored pad button
    // when it is next shown.
    eng().prefs.setInt("pad_Jump", 3);
    run("menu-button Show_MainMenuAkaBack\nmenu-button HelpTopics\n");
    ui().help.ShowHelpTopicsWindow();
    t = ui().help.HelpTopicDesc.text;
    EXPECT_NE(t.find("「库存」：U"), std::string::npos) << t;
    // The old line must be gone as well, otherwise the topic would name two keys for the
    // inventory.
    EXPECT_EQ(t.find("「库存」：I"), std::string::npos) << t;
    EXPECT_NE(t.find("「跳」：Y"), std::string::npos) << t;

    // In English every line is English: nothing Chinese is left in the window.
    ui().options.ChangeLanguage(1);
    // The window is not opened again after the language change, so the open topic has to be
    // rewritten by the change itself.
    const std::string english = ui().help.HelpTopicDesc.text;
    EXPECT_FALSE(hasCjk(english)) << english;
    EXPECT_NE(english.find("Inventory: U"), std::string::npos) << english;
}

// ---------------------------------------------------------------------------------------------
// Heads-up display

TEST_F(ScreensTest, GoldCountsUpByAFifthOfTheGapEachFrame) {
    DataSystem::API_SetGold(10);
    // Enough frames for the label to settle at 10, so the steps counted below start from a known
    // value.
    frames(60);
    EXPECT_EQ(ui().hud.GoldAmountLabel.text, "10 金币");
    DataSystem::API_SetGold(20);
    std::vector<std::string> shown;
    for (int i = 0; i < 40; ++i) {
        frames(1);
        shown.push_back(ui().hud.GoldAmountLabel.text);
    }
    // The gap from 10 to 20 gives a first step of 10 / 5 = 2. The second is a fifth of the
    // remaining 8, which makes 13.6 and is shown as 14.
    EXPECT_EQ(shown[0], "12 金币");
    EXPECT_EQ(shown[1], "14 金币");
    EXPECT_EQ(shown.back(), "20 金币");
    // Fifths alone would leave a gap of about 0.001 after 40 frames, more than this check allows,
    // so the count must also settle on the target itself.
    EXPECT_FLOAT_EQ(ui().hud.actualGold, 20.f);
    // Counts down the same way.
    DataSystem::API_SetGold(0);
    frames(1);
    // A fifth of 20 is 4, so the first frame down shows 16.
    EXPECT_EQ(ui().hud.GoldAmountLabel.text, "16 金币");
}

TEST_F(ScreensTest, ALowStatStartsTheBreathingAndRaisingItStopsIt) {
    newMap("breath");
    PlayerLifeFunctionsSystem* life = PlayerLifeFunctionsSystem::Singleton;
    AudioSource* breath = SoundSystem::Singleton->AudioSource_Breath.get();
    ASSERT_NE(breath, nullptr);
    // The limit for a low stat lies between this 14 % and the 16 % used below. Drink is put at
    // half so that it cannot be what starts the breathing.
    life->food.cur = life->food.max * 0.14f;
    life->drink.cur = life->drink.max * 0.5f;
    frames(1);
    EXPECT_TRUE(breath->isPlaying());
    EXPECT_TRUE(ui().hud.lowFood);
    EXPECT_NEAR(ui().hud.FillFood.fillAmount, 0.14f, 0.01f);
    life->food.cur = life->food.max * 0.16f;
    // One frame is enough each way, because the display compares the stats again as it updates.
    frames(1);
    EXPECT_FALSE(breath->isPlaying());
    EXPECT_FALSE(ui().hud.lowFood);
    EXPECT_EQ(ui().hud.AnimatorFood.speed, 0.f);
}

TEST_F(ScreensTest, BuildButtonsShowOnlyWithTheHammerAndControlsFollowTheScheme) {
    newMap("hammer");
    // Set directly on the player, without an inventory. The display follows activeItem at the next
    // frame, so each change needs one before it is checked.
    PlayerSystem::Singleton->activeItem = ItemType::Axe;
    frames(1);
    EXPECT_FALSE(ui().hud.NextItemBtn.active);
    EXPECT_FALSE(ui().hud.NextRotBtn.active);
    EXPECT_FALSE(ui().hud.BtnBackBuildable.active);
    PlayerSystem::Singleton->activeItem = ItemType::Hammer;
    frames(1);
    EXPECT_TRUE(ui().hud.NextItemBtn.active);
    EXPECT_TRUE(ui().hud.NextRotBtn.active);
    EXPECT_TRUE(ui().hud.BtnBackBuildable.active);

    // Mode 0 shows neither set of controls, 1 only the joystick and 2 only the arrows, so the two
    // can never be on together.
    for (int mode : {0, 1, 2}) {
        ui().options.SetControllingMode(mode);
        frames(1);
        EXPECT_EQ(ui().hud.JoystickSystem.active, mode == 1);
        EXPECT_EQ(ui().hud.ArrayControlSystem.active, mode == 2);
    }
}

// ---------------------------------------------------------------------------------------------
// Scripts

TEST_F(ScreensTest, ScriptsDriveTheMenusAndTheDumpShowsThem) {
    // The same steps as newMap, given as script lines. The closing toggle-menu then pauses the
    // loaded map, which the windows and the time scale below confirm.
    run("menu-button Show_CreateMap\n"
        "type-map-name scripted_raft\n"
        "menu-button CreateMap\n"
        "frames 2\n"
        "toggle-menu\n");
    Json d = dump();
    // Points into d, so it must not be used once d is given a new dump further down; the second
    // half takes a fresh reference.
    const Json& w = d.at("ui").at("windows");
    EXPECT_TRUE(w.at("Overlay_Menu").asBool());
    EXPECT_TRUE(w.at("ResumeBtn").asBool());
    EXPECT_FALSE(w.at("Hud").asBool());
    EXPECT_FALSE(w.at("MultiplayerButton").asBool());
    EXPECT_EQ(Main::FixedTimeScale, 0.f);

    // The first line resumes the game, so the time scale is 1 again even though the menu windows
    // opened by the next lines are in front.
    run("toggle-menu\n"
        "show-map-list\n"
        "pick-map 0\n"
        "help-topic 7\n");
    d = dump();
    EXPECT_EQ(Main::FixedTimeScale, 1.f);
    const Json& u = d.at("ui");
    EXPECT_EQ(u.at("mapList")[0].asString(), "scripted raft");
    EXPECT_EQ(u.at("selectedMap").asString(), "SCRIPTED RAFT");
    EXPECT_EQ(u.at("helpTopic").asString(), HelpWindow::GetTextForHelpTopics(HelpWindow::HelpTopics::Gold));
    // Through the menu's help button: the help window replaces the main window.
    EXPECT_TRUE(u.at("windows").at("WindowHelpTopics").asBool());
    EXPECT_FALSE(u.at("windows").at("WindowMain").asBool());
    EXPECT_TRUE(u.at("windows").at("Btn_Back").asBool());
    EXPECT_EQ(u.at("hud").at("gold").asString(), std::to_string(DataSystem::API_GetGold()) + " 金币");

    std::string out, err;
    // The list holds one map, so index 5 does not exist. The script must stop with status 2 and
    // name the command in its error text.
    EXPECT_EQ(runStatus("pick-map 5\n", out, err), 2);
    EXPECT_NE(err.find("pick-map"), std::string::npos) << err;
}

TEST_F(ScreensTest, BitesToDeathOpenTheRevokeOfferAndDecliningRunsTheGameAgain) {
    newMap("bitten");
    // Four bites hurt without killing: the damage flash is strong but there is no offer yet. The
    // next bite is the fatal one, so these checks depend on the bite's damage and on the player's
    // starting health.
    run("sleep-window\n"
        "shark-bite 4\n"
        "frames 1\n");
    EXPECT_FALSE(dump().at("ui").at("windows").at("RevokeDeathWindow").asBool());
    EXPECT_GT(ui().FullScreenDamage.visibleAlpha(), 0.5f);
    run("shark-bite\n"
        "frames 1\n");
    Json d = dump();
    const Json& w = d.at("ui").at("windows");
    EXPECT_TRUE(w.at("RevokeDeathWindow").asBool());
    EXPECT_FALSE(w.at("Hud").asBool());
    // Time stands still while the offer waits for an answer.
    EXPECT_EQ(d.at("time").at("timeScale").asNumber(), 0.0);
    EXPECT_EQ(d.at("player").at("deathReason").asString(), "Shark");

    // Declining must close the offer, bring the display back and set time running; a scale left at
    // 0 would freeze the game after death.
    run("revoke-death no\n"
        "frames 1\n");
    d = dump();
    EXPECT_FALSE(d.at("ui").at("windows").at("RevokeDeathWindow").asBool());
    EXPECT_TRUE(d.at("ui").at("windows").at("Hud").asBool());
    EXPECT_EQ(d.at("time").at("timeScale").asNumber(), 1.0);

    std::string out, err;
    // A count of zero is refused as a bad argument rather than accepted as no bites.
    EXPECT_EQ(runStatus("shark-bite 0\n", out, err), 2);
    EXPECT_NE(err.find("shark-bite"), std::string::npos) << err;
}

}  // namespace
