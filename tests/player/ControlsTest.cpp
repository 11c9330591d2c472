// The control schemes, the keyboard controls with their key map, and the developer picture keys.
#include <gtest/gtest.h>

#include <string>

#include "content/ControlsContent.h"
#include "engine/Engine.h"
#include "items/InventorySystem.h"
#include "items/ItemSystem.h"
#include "player/ArrayController.h"
#include "player/KeyboardController.h"
#include "player/PlayerMovement.h"
#include "player/PlayerSystem.h"
#include "player/RaftJoystick.h"
#include "player/TouchInput.h"
#include "score/PurseAndDate.h"
#include "screens/DeveloperScreenshotKeys.h"
#include "screens/UIGamePlayMain.h"
#include "support/GameFixture.h"

namespace {

class ControlsTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        run("new-map Controls\nframes 30\n");
        ItemSystem::Singleton->timeUntilNextItem = 1e9f;
        for (GameObject* o : eng().scene.findAllWithTag("Items"))
            Destroy(o);
        run("teleport 0.5 1.3 0.5\naim 0 0\nframes 30\n");
        eng().render.screenWidth = 1000;
        eng().render.screenHeight = 600;
    }
    PlayerMovement& pm() { return *PlayerMovement::Singleton; }
    KeyboardController& kb() { return *KeyboardController::Singleton; }
    Vec3 pos() { return pm().transform()->position(); }

    // One frame of touches: the events happen, then the frame runs.
    template <class F>
    void touchFrame(F&& events) {
        TouchInput::beginFrame();
        events();
        frames(1);
    }
};

TEST_F(ControlsTest, SplitScreenLookFingerNeverMovesAndASecondFingerDrivesThePad) {
    run("pref controlling_mode 0\n");
    UIGamePlayMain::Singleton->OnPointerDownSafe(true);
    // A finger on the right half looks; held still, the view keeps turning at the last speed.
    touchFrame([] { TouchInput::fingerDown(1, {800, 300}); });
    const float yaw0 = pm().rotX;
    touchFrame([] { TouchInput::fingerMove(1, {700, 300}); });
    const float yaw1 = pm().rotX;
    EXPECT_LT(yaw1, yaw0);  // dragged left, turned left
    touchFrame([] {});
    EXPECT_NEAR(pm().rotX - yaw1, yaw1 - yaw0, 0.5f);
    // Slid across to the left half, it still never moves the player.
    touchFrame([] { TouchInput::fingerMove(1, {300, 300}); });
    EXPECT_EQ(pm().lastMoveInput(), Vec2(0));
    EXPECT_EQ(pm().lFingerID, -1);

    // A second finger on the left half: the pad, full input at 100 pixels.
    touchFrame([] { TouchInput::fingerDown(2, {200, 200}); });
    EXPECT_EQ(pm().lFingerID, 2);
    EXPECT_TRUE(pm().movePad.active);
    touchFrame([] { TouchInput::fingerMove(2, {200, 350}); });
    EXPECT_NEAR(pm().lastMoveInput().y, 1.f, 1e-5f);
    EXPECT_NEAR(pm().lastMoveInput().x, 0.f, 1e-5f);
    touchFrame([] { TouchInput::fingerMove(2, {250, 200}); });
    EXPECT_NEAR(pm().lastMoveInput().x, 0.5f, 1e-5f);
    EXPECT_EQ(pm().rFingerID, 1);  // the first finger still looks

    touchFrame([] { TouchInput::fingerUp(2, {250, 200}); });
    EXPECT_EQ(pm().lFingerID, -1);
    EXPECT_EQ(pm().lFingerInput, Vec2(0));
    EXPECT_FALSE(pm().movePad.active);

    // Letting go of the play area resets everything.
    UIGamePlayMain::Singleton->OnPointerUpSafe(true);
    touchFrame([] { TouchInput::fingerUp(1, {300, 300}); });
    EXPECT_EQ(pm().rFingerID, -1);
    EXPECT_EQ(pm().rFingerInput, Vec2(0));
}

TEST_F(ControlsTest, JoystickDragIsClampedAndMovesTheBody) {
    run("pref controlling_mode 1\n");
    RaftJoystick& j = *RaftJoystick::Singleton;
    // Far outside the background: a direction of length 1.
    j.OnPointerDown(j.bgPivotScreen + Vec2(0, 5 * j.bgSize.y));
    EXPECT_NEAR(glm::length(RaftJoystick::inputDir), 1.f, 1e-5f);
    EXPECT_NEAR(j.knobAnchoredPosition.y, j.bgSize.y * 0.5f, 1e-3f);
    j.OnDrag(j.bgPivotScreen + Vec2(j.bgSize.x * 0.25f, 0));
    EXPECT_NEAR(RaftJoystick::inputDir.x, 0.25f, 1e-5f);

    // Held with a finger on the screen, the joystick walks the body sideways.
    TouchInput::fingerDown(7, j.bgPivotScreen);
    j.OnDrag(j.bgPivotScreen + Vec2(j.bgSize.x, 0));
    const Vec3 p0 = pos();
    frames(20);
    EXPECT_GT(pos().x - p0.x, 0.5f);
    // No finger at all: the joystick lets go.
    TouchInput::clear();
    frames(1);
    EXPECT_EQ(RaftJoystick::inputDir, Vec3(0));
}

TEST_F(ControlsTest, ArrowButtonReleaseClearsItsWholeAxis) {
    ArrayController& a = *ArrayController::Singleton;
    a.Array_Left_Down();
    a.Array_Right_Down();
    a.Array_Right_Up();
    EXPECT_EQ(ArrayController::moveVec.y, 0.f);
    a.Array_Up_Down();
    EXPECT_EQ(ArrayController::moveVec, Vec2(1, 0));
    a.Array_Bottom_Down();
    EXPECT_EQ(ArrayController::moveVec.x, -1.f);
    a.Reset();
    EXPECT_EQ(ArrayController::moveVec, Vec2(0));
}

TEST_F(ControlsTest, KeysWorkThroughTheKeyMapAndRebindingIsKept) {
    // W walks forward, as the default map says.
    const Vec3 p0 = pos();
    run("key-down 26\nframes 20\nkey-up 26\nframes 2\n");
    EXPECT_GT(pos().z - p0.z, 0.5f);

    // Forward moved to the up arrow: W no longer walks, the arrow does.
    run("bind-key MoveForward 82\n");
    EXPECT_EQ(eng().prefs.getInt("key_MoveForward"), 82);
    run("teleport 0.5 1.3 0.5\nframes 20\n");
    const Vec3 p1 = pos();
    run("key-down 26\nframes 20\nkey-up 26\n");
    EXPECT_NEAR(pos().z, p1.z, 1e-3f);
    run("key-down 82\nframes 20\nkey-up 82\nframes 2\n");
    EXPECT_GT(pos().z - p1.z, 0.5f);

    // The choice outlives the run; a damaged entry falls back to the default key.
    stopGame();
    startGame();
    EXPECT_EQ(controls::boundCode(eng().prefs, InputAction::MoveForward), 82);
    eng().prefs.setInt("key_MoveForward", -5);
    EXPECT_EQ(controls::boundCode(eng().prefs, InputAction::MoveForward), 26);
    std::string out, err;
    EXPECT_EQ(runStatus("bind-key MoveForward 9000\n", out, err), 2);
    EXPECT_EQ(runStatus("bind-key Fly 20\n", out, err), 2);
}

TEST_F(ControlsTest, SpaceJumpsAndTheLeftButtonThrowsTheHook) {
    const float y0 = pos().y;
    run("key-down 44\nframes 8\nkey-up 44\n");
    EXPECT_GT(pos().y, y0 + 0.2f);
    run("frames 90\n");
    ASSERT_EQ(PlayerSystem::Singleton->activeItem, ItemType::Hook);
    run("key-down 1001\nframes 30\nkey-up 1001\nframes 1\n");
    EXPECT_EQ(PlayerSystem::Singleton->hookState, HookState::FlyingToTarget);
}

TEST_F(ControlsTest, MouseLookTurnsByPixelsAndSensitivity) {
    const float sens = pm().getFixedSens();
    kb().mouseMotion({100, -40});  // right and up (the window counts y downward)
    frames(1);
    EXPECT_NEAR(pm().rotX, 100 * kb().mouseLookPerPixel * 50 * sens, 1e-3f);
    EXPECT_NEAR(pm().rotY, 40 * kb().mouseLookPerPixel * 50 * sens, 1e-3f);
    // Paused, the pointer is free and the view still.
    Main::FixedTimeScale = 0.f;
    kb().mouseMotion({100, 0});
    frames(1);
    EXPECT_FALSE(KeyboardController::pointerLockWanted);
    Main::FixedTimeScale = 1.f;
    frames(1);
    EXPECT_TRUE(KeyboardController::pointerLockWanted);
}

TEST_F(ControlsTest, QuickSlotKeysTakeTheQuickBarItemIntoTheHand) {
    run("give Spear 1\n");
    kb().quickBarItem = [](int n) -> std::optional<ItemType> {
        if (n == 1) return ItemType::None;  // the hands slot
        if (n == 2) return ItemType::Spear;
        return std::nullopt;  // a bar of two slots
    };
    run("key-down 31\nkey-up 31\nframes 1\n");
    EXPECT_EQ(PlayerSystem::Singleton->activeItem, ItemType::Spear);
    run("key-down 35\nkey-up 35\nframes 1\n");
    EXPECT_EQ(PlayerSystem::Singleton->activeItem, ItemType::Spear);
    run("key-down 30\nkey-up 30\nframes 1\n");
    EXPECT_EQ(PlayerSystem::Singleton->activeItem, ItemType::None);
}

TEST_F(ControlsTest, PictureKeysFreezeAndResumeAndSayWhenThereIsNoRenderer) {
    // Only a --dev run has them.
    ASSERT_EQ(eng().scene.findObjectOfType<DeveloperScreenshotKeys>(), nullptr);
    auto* shots = eng().scene.find("Controls")->addComponent<DeveloperScreenshotKeys>();
    run("key-down 14\nframes 1\nkey-up 14\n");
    EXPECT_EQ(eng().time.timeScale, 0.f);
    EXPECT_TRUE(eng().log.contains("no picture taken"));
    EXPECT_TRUE(shots->lastFile.empty());
    run("key-down 21\nframes 1\nkey-up 21\n");
    EXPECT_EQ(eng().time.timeScale, 1.f);
    run("key-down 22\nframes 1\nkey-up 22\n");
    EXPECT_EQ(eng().time.timeScale, 0.f);
    const std::string name = DeveloperScreenshotKeys::ScreenShotName(2550, 3300);
    EXPECT_EQ(name.rfind("screen_2550x3300_", 0), 0u);
    EXPECT_EQ(name.size(), std::string("screen_2550x3300_yyyy-MM-dd_HH-mm-ss.png").size());
}

}  // namespace
