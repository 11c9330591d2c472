// The game screen's input buttons and notifications, in the whole game scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "building/BuildSystem.h"
#include "core/CoreGameplay.h"
#include "core/ISystem.h"
#include "player/PlayerSystem.h"
#include "screens/UIGamePlayMain.h"
#include "support/GameFixture.h"

namespace {

// Calls the game screen's input and notification handlers directly, steps frames of known length
// and checks what comes out. A probe placed among the game's systems writes the use and rotate
// events it receives into this shared log, which the fixture empties before each test. Notices and
// flashes are checked through their visible alpha at exact times. The last two groups use the
// plain game fixture, for the first-run interface scale and for the building buttons.
std::vector<std::string> inputs;

// Stands in for the player system at the end of the container.
class InputProbe : public ComponentT<InputProbe, ISystem> {
public:
    // Copied during the update because the screen clears its flag before the frame is over, so a
    // test looking afterwards would always find it false.
    bool sawUseDownThisFrame = false;
    // There is nothing to load, so the probe counts as loaded at once.
    void Init() override { IsLoaded = true; }
    void Update() override { sawUseDownThisFrame = UIGamePlayMain::bUseDownThisFrame; }
    void OnUseBegin() override { inputs.push_back("UseBegin"); }
    // The text has six decimals, so a quarter of a second is logged as "0.250000"; the expected
    // strings below depend on it.
    void OnUseHeld(float t) override { inputs.push_back("UseHeld " + std::to_string(t)); }
    void OnUseEnd(float t) override { inputs.push_back("UseEnd " + std::to_string(t)); }
    void OnRotateHeld(float t) override { inputs.push_back("RotateHeld " + std::to_string(t)); }
    void OnRotateEnd(float t) override { inputs.push_back("RotateEnd " + std::to_string(t)); }
};

class UIGamePlayMainTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        inputs.clear();
        ui = UIGamePlayMain::Singleton;
        ASSERT_NE(ui, nullptr);
        // The probe must hang under the systems container to be sent the same input events as the
        // game's own systems.
        GameObject* container = CoreGameplay::Singleton->SystemsContainer.get();
        probe = eng().scene.createObject("InputProbe", &container->transform())->addComponent<InputProbe>();
        frames(2);  // past the start-up fades
    }
    // Frames of exactly 0.25 s, so the hold times add up without rounding.
    void quarterSeconds(int n) { frames(n, 0.25f); }
    // Valid for the game started in SetUp. A test that starts the game again has to fetch the
    // screen anew, as the first-run test does.
    UIGamePlayMain* ui = nullptr;
    InputProbe* probe = nullptr;
};

// A tap shorter than a frame must not be lost. The begin comes before the end, no held event is
// sent, and the total is 0.
TEST_F(UIGamePlayMainTest, PressAndReleaseInOneFrameSendsBeginThenEndWithZero) {
    ui->Clicked_UseItemDown();
    ui->Clicked_UseItemUp();
    quarterSeconds(1);
    EXPECT_EQ(inputs, (std::vector<std::string>{"UseBegin", "UseEnd 0.000000"}));
}

TEST_F(UIGamePlayMainTest, HoldingCountsUpEachFrameAndReleaseSendsTheTotal) {
    ui->Clicked_UseItemDown();
    // The click sets the flag at once, before any frame has run.
    EXPECT_TRUE(UIGamePlayMain::bUseDownThisFrame);
    quarterSeconds(1);
    EXPECT_TRUE(probe->sawUseDownThisFrame) << "gameplay sees the press during the frame";
    EXPECT_FALSE(UIGamePlayMain::bUseDownThisFrame) << "cleared after the frame";
    quarterSeconds(1);
    EXPECT_FALSE(probe->sawUseDownThisFrame);
    // Two frames were held, giving 0.25 and then 0.5. The frame that handles the release adds no
    // time, so the end repeats 0.5.
    ui->Clicked_UseItemUp();
    quarterSeconds(1);
    EXPECT_EQ(inputs, (std::vector<std::string>{"UseBegin", "UseHeld 0.250000", "UseHeld 0.500000",
                                                "UseEnd 0.500000"}));
}

// An end without a begin would reach the systems as the finish of a use that never started.
TEST_F(UIGamePlayMainTest, ReleasingWhatWasNotHeldSendsNothing) {
    ui->Clicked_UseItemUp();
    quarterSeconds(1);
    EXPECT_TRUE(inputs.empty());
}

TEST_F(UIGamePlayMainTest, RotateHoldCountsFromZeroAndReleaseSendsTheTotal) {
    ui->Clicked_RotateItemDown();
    // The first frame after the press already counts, so two frames give 0.25 and 0.5.
    quarterSeconds(2);
    ui->Clicked_RotateItemUp();
    quarterSeconds(1);
    // No rotate-begin event exists.
    EXPECT_EQ(inputs,
              (std::vector<std::string>{"RotateHeld 0.250000", "RotateHeld 0.500000", "RotateEnd 0.500000"}));
}

TEST_F(UIGamePlayMainTest, TapDetectorFlagsLastAFrameOrUntilRelease) {
    ui->OnPointerDownSafe();
    EXPECT_TRUE(UIGamePlayMain::IsMouseDownSafe);
    frames(1);
    EXPECT_FALSE(UIGamePlayMain::IsMouseDownSafe);
    EXPECT_TRUE(UIGamePlayMain::IsInfMouseDownSafe);
    // Unlike the one-frame flag, this one is cleared by the release itself, with no frame needed.
    ui->OnPointerUpSafe();
    EXPECT_FALSE(UIGamePlayMain::IsInfMouseDownSafe);
    ui->OnPointerDownSafe(false);
    EXPECT_FALSE(UIGamePlayMain::IsMouseDownSafe) << "only the primary button counts";
    ui->OnDragOnTapDetector({3.f, -2.f});
    EXPECT_EQ(UIGamePlayMain::dragDeltaTapDet, Vec2(3.f, -2.f));
}

TEST_F(UIGamePlayMainTest, MapLoadClearsTheInputFlags) {
    ui->Clicked_UseItemDown();
    ui->OnPointerDownSafe();
    quarterSeconds(1);
    // The frame before has cleared the press flag, so a second press sets it again. Otherwise the
    // check after the map load would pass without the load clearing anything.
    ui->Clicked_UseItemDown();
    CoreGameplay::Singleton->SendToAll_OnMapLoaded();
    EXPECT_FALSE(UIGamePlayMain::bUseDownThisFrame);
    EXPECT_FALSE(UIGamePlayMain::IsInfMouseDownSafe);
    EXPECT_EQ(UIGamePlayMain::time_total_use, 0.f);
}

TEST_F(UIGamePlayMainTest, TenCharacterNotificationHidesAfterTwoSeconds) {
    ui->ShowNotification("0123456789");
    EXPECT_TRUE(ui->IsNotificationShown());
    EXPECT_FLOAT_EQ(ui->NotificationText.visibleAlpha(), 1.f);
    EXPECT_TRUE(ui->NotificationBox.button.interactable);
    // Ten characters at 0.2 s each make 2 s: seven quarter-seconds reach 1.75 s with the notice
    // still up, and the eighth ends it.
    quarterSeconds(7);
    EXPECT_TRUE(ui->IsNotificationShown());
    quarterSeconds(1);
    EXPECT_FALSE(ui->IsNotificationShown());
    // The box stops taking input as soon as the notice ends, although it stays visible while
    // fading.
    EXPECT_FALSE(ui->NotificationBox.button.interactable);
    EXPECT_FALSE(ui->NotificationBox.image.raycastTarget);
    // Then fades out over one second.
    quarterSeconds(2);
    EXPECT_NEAR(ui->NotificationText.visibleAlpha(), 0.5f, 1e-4f);
    quarterSeconds(2);
    EXPECT_FLOAT_EQ(ui->NotificationText.visibleAlpha(), 0.f);
    EXPECT_FLOAT_EQ(ui->NotificationBox.image.visibleAlpha(), 0.f);
}

TEST_F(UIGamePlayMainTest, ANewNotificationReplacesTheShownOneAndRestartsItsTimer) {
    ui->ShowNotification("0123456789");  // 2 s
    quarterSeconds(4);
    ui->ShowNotification("abcdefghij");  // shown 1 s after: its own 2 s
    EXPECT_EQ(ui->NotificationText.text, "abcdefghij");
    EXPECT_FLOAT_EQ(ui->NotificationText.visibleAlpha(), 1.f);
    // The first notice would have ended 1 s after the second appeared. At 1.75 s the second is
    // still up, so the old timer no longer counts.
    quarterSeconds(7);
    EXPECT_TRUE(ui->IsNotificationShown()) << "the first one's timer must not hide the second";
    quarterSeconds(1);
    EXPECT_FALSE(ui->IsNotificationShown());

    // Two in the same frame: only the second is seen.
    ui->ShowNotification("first");
    ui->ShowNotification("second");
    quarterSeconds(1);
    EXPECT_EQ(ui->NotificationText.text, "second");
}

TEST_F(UIGamePlayMainTest, NotificationLengthCountsUtf16UnitsAndLineBreaks) {
    // Five characters but fifteen bytes in UTF-8. Counting bytes would keep this notice up for 3 s
    // instead of 1.
    EXPECT_EQ(UIGamePlayMain::Utf16Length("金币不够！"), 5u);
    EXPECT_EQ(UIGamePlayMain::Utf16Length("a\nb"), 3u);
    EXPECT_EQ(UIGamePlayMain::Utf16Length("\xF0\x9F\x90\x9F"), 2u);  // a fish outside the BMP
    // 5 units: 1 s.
    ui->ShowNotification("金币不够！");
    quarterSeconds(3);
    EXPECT_TRUE(ui->IsNotificationShown());
    quarterSeconds(1);
    EXPECT_FALSE(ui->IsNotificationShown());
}

TEST_F(UIGamePlayMainTest, NotificationFadeRunsWhileTheGameStandsStill) {
    // Hiding it at once skips the display time, so only the one-second fade is measured. It has to
    // follow real frame time, or a notice shown during a pause would never go away.
    ui->ShowNotification("ab");
    ui->HideNotification();
    eng().time.timeScale = 0.f;
    frames(2, 0.25f);
    EXPECT_NEAR(ui->NotificationText.visibleAlpha(), 0.5f, 1e-4f);
    frames(2, 0.25f);
    EXPECT_FLOAT_EQ(ui->NotificationText.visibleAlpha(), 0.f);
}

TEST_F(UIGamePlayMainTest, ImportantLineIsUpperCaseAndFadesOverFiveSeconds) {
    ui->ShowImportantNotification("Shark: 鲨鱼!");
    EXPECT_EQ(ui->SharkDestroyingNotif.text, "SHARK: 鲨鱼!");
    EXPECT_FLOAT_EQ(ui->SharkDestroyingNotif.visibleAlpha(), 1.f);
    // This line starts fading at once, without the display time of an ordinary notice: 2.5 s of 5
    // leave half.
    quarterSeconds(10);
    EXPECT_NEAR(ui->SharkDestroyingNotif.visibleAlpha(), 0.5f, 1e-4f);
    quarterSeconds(10);
    EXPECT_FLOAT_EQ(ui->SharkDestroyingNotif.visibleAlpha(), 0.f);
    // The raft warning uses the same line and replaces its text.
    ui->OnSharkAttackingRaft();
    EXPECT_EQ(ui->SharkDestroyingNotif.text, "鲨鱼开始攻击你的木筏！");
}

TEST_F(UIGamePlayMainTest, DamageFlashStartsOpaqueWhiteAndFadesOverTwoSeconds) {
    EXPECT_FLOAT_EQ(ui->FullScreenDamage.visibleAlpha(), 0.f);
    ui->OnTakeDamage();
    EXPECT_EQ(ui->FullScreenDamage.color, Vec4(1.f));
    EXPECT_FLOAT_EQ(ui->FullScreenDamage.visibleAlpha(), 1.f);
    // One second of the two leaves half the alpha.
    quarterSeconds(4);
    EXPECT_NEAR(ui->FullScreenDamage.visibleAlpha(), 0.5f, 1e-4f);
    quarterSeconds(4);
    EXPECT_FLOAT_EQ(ui->FullScreenDamage.visibleAlpha(), 0.f);
}

TEST_F(UIGamePlayMainTest, HoldCircleTextsAndScreenScale) {
    ui->API_SetFracCircleFrac(0.4f);
    ui->API_SetInventoryText("3/20");
    ui->API_SetCurrentItemText("锤子");
    EXPECT_FLOAT_EQ(ui->FracCircle.fillAmount, 0.4f);
    EXPECT_EQ(ui->InventoryText.text, "3/20");
    EXPECT_EQ(ui->CurrentItemText.text, "锤子");
    // The scale is screen height over reference height, 1200 / 600 = 2.
    eng().render.screenHeight = 1200;
    ui->CanvasScalerForCanvas1.referenceResolution = {800.f, 600.f};
    EXPECT_FLOAT_EQ(ui->GetCanvasScalerScreenScale(), 2.f);
}

}  // namespace

namespace {

using FirstRunGUIScaleTest = GameFixture;

TEST_F(FirstRunGUIScaleTest, ChosenOnceWithTheHintOnlyAfterTheVeryFirstRun) {
    // The fixture has already started the game once, so the choice is made and marked by now.
    EXPECT_EQ(eng().prefs.getInt("guiscale_first_time"), 1);
    EXPECT_FLOAT_EQ(eng().prefs.getFloat("gui_scale"), 0.f);
    EXPECT_FALSE(UIGamePlayMain::Singleton->IsNotificationShown()) << "no hint on the very first run";

    // A device that ran before the scale was chosen gets the hint once.
    eng().prefs.setInt("guiscale_first_time", 0);
    startGame();
    EXPECT_EQ(UIGamePlayMain::Singleton->NotificationText.text,
              "你想改变你的 GUI 比例吗？ \n您可以在游戏选项中更改它。\n 玩得开心！");
    // The start before this one set the marker again, so the hint does not return.
    startGame();
    EXPECT_FALSE(UIGamePlayMain::Singleton->IsNotificationShown());

    // Fetched only now, because the starts above replaced the screen.
    UIGamePlayMain* ui = UIGamePlayMain::Singleton;
    eng().prefs.setInt("guiscale_first_time", 0);
    // The device model selects the tablet branch, with its own scale and text. Calling the method
    // directly keeps this value, which a new start might not.
    ui->options.deviceModel = "iPad13,4";
    ui->options.ApplyFirstRunGUIScale();
    EXPECT_FLOAT_EQ(eng().prefs.getFloat("gui_scale"), 0.6f);
    EXPECT_EQ(ui->NotificationText.text, "我们改进了 iPad 的 GUI 比例。\n 您可以在选项中更改它！");
    EXPECT_EQ(eng().prefs.getInt("guiscale_first_time"), 1);
}

}  // namespace

namespace {

using BuildButtonsTest = GameFixture;

TEST_F(BuildButtonsTest, RotateAndElementButtonsActOnlyWithTheHammerInHand) {
    UIGamePlayMain* ui = UIGamePlayMain::Singleton;
    BuildSystem* build = BuildSystem::Singleton;
    ASSERT_NE(build, nullptr);
    ASSERT_NE(PlayerSystem::Singleton, nullptr);
    // The starting values are remembered, so the checks do not depend on where the building system
    // begins.
    const int rot = build->preferredRotIndex;
    const int element = build->curBi;

    PlayerSystem::Singleton->activeItem = ItemType::Axe;
    ui->Clicked_RotateItemDown();
    ui->Clicked_RotateItemUp();
    ui->Clicked_SetBuildingElement();
    EXPECT_EQ(build->preferredRotIndex, rot);
    EXPECT_EQ(build->curBi, element);

    PlayerSystem::Singleton->activeItem = ItemType::Hammer;
    ui->Clicked_RotateItemDown();
    // The press does the turning, without waiting for a frame or the release. Four positions wrap
    // around, so 3 goes back to 0.
    EXPECT_EQ(build->preferredRotIndex, (rot + 1) % 4);
    ui->Clicked_SetBuildingElement();
    // Wraps past the last available element to the first; stepping back afterwards must return to
    // the starting one.
    EXPECT_EQ(build->curBi, (element + 1) % build->getAvailableBuildables());
    ui->Clicked_SetBuildingElementPrev();
    EXPECT_EQ(build->curBi, element);
}

}  // namespace
