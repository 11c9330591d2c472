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

// The controls window as a player uses it: open it from the options, press a row's button, then
// the new key.
class ControlsWindowTest : public ControlsTest {
protected:
    void openWindow() { run("menu-button Options\nwindow controls show\n"); }
    Json controlsDump() { return dump().at("ui").at("controls"); }
    int key(InputAction a) { return controls::boundCode(eng().prefs, a); }
    int pad(InputAction a) { return controls::boundPadButton(eng().prefs, a); }
};

TEST_F(ControlsWindowTest, ANewKeyPressedInTheWindowWalksAndIsKeptAfterARestart) {
    openWindow();
    run("controls-rebind MoveForward\n");
    EXPECT_EQ(controlsDump().at("waiting").asString(), "MoveForward");
    EXPECT_EQ(controlsDump().at("keys").at("MoveForward").asString(), "…");
    // The press is the window's: it binds the up arrow and does not walk.
    const Vec3 p0 = pos();
    run("key-down 82\nframes 5\nkey-up 82\n");
    EXPECT_NEAR(pos().z, p0.z, 1e-3f);
    const Json c = controlsDump();
    EXPECT_TRUE(c.at("waiting").isNull());
    EXPECT_EQ(c.at("keys").at("MoveForward").asString(), "Up");
    EXPECT_EQ(eng().prefs.getInt("key_MoveForward"), 82);

    // Back in play, the arrow walks and W does nothing.
    run("window controls hide\nresume\nteleport 0.5 1.3 0.5\nframes 20\n");
    const Vec3 p1 = pos();
    run("key-down 26\nframes 20\nkey-up 26\n");
    EXPECT_NEAR(pos().z, p1.z, 1e-3f);
    run("key-down 82\nframes 20\nkey-up 82\nframes 2\n");
    EXPECT_GT(pos().z - p1.z, 0.5f);

    stopGame();
    startGame();
    run("menu-button Options\nwindow controls show\n");
    EXPECT_EQ(key(InputAction::MoveForward), 82);
    EXPECT_EQ(controlsDump().at("keys").at("MoveForward").asString(), "Up");
}

TEST_F(ControlsWindowTest, AKeyInUseIsSwappedAMenuKeyRefusedEscCancelsAndResetRestores) {
    openWindow();
    struct Case {
        const char* script;
        InputAction action;
        int expected;       // the action's key afterwards
        InputAction other;  // an action the press may have touched
        int otherExpected;
        const char* status;  // part of the window's line
    };
    const Case cases[] = {
        // Jump takes W from walking forward, which takes Space in return.
        {"controls-rebind Jump\nkey-down 26\nkey-up 26\n", InputAction::Jump, 26, InputAction::MoveForward,
         44, "已与「前进」交换按键"},
        // F11 is the full screen's: refused, nothing changes.
        {"controls-rebind Use\nkey-down 68\nkey-up 68\n", InputAction::Use, 1001, InputAction::MoveForward,
         44, "有固定用途"},
        // The item windows' keys swap like any other: the inventory takes E, the next building I.
        {"controls-rebind Inventory\nkey-down 8\nkey-up 8\n", InputAction::Inventory, 8,
         InputAction::NextElement, 12, "已与「下一个建筑」交换按键"},
        // Esc cancels: R still rotates and the line is empty.
        {"controls-rebind Rotate\nkey-down 41\nkey-up 41\n", InputAction::Rotate, 21, InputAction::Jump, 26,
         ""},
        // A mouse button is a key like the others; the developer keys are not in the way.
        {"controls-rebind MoveBack\nkey-down 1003\nkey-up 1003\n", InputAction::MoveBack, 1003,
         InputAction::DevFreeze, 22, "鼠标右键"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        run(c.script);
        EXPECT_EQ(key(c.action), c.expected);
        EXPECT_EQ(key(c.other), c.otherExpected);
        const Json d = controlsDump();
        EXPECT_TRUE(d.at("waiting").isNull());
        const std::string status = d.at("status").asString();
        if (*c.status)
            EXPECT_NE(status.find(c.status), std::string::npos) << status;
        else
            EXPECT_EQ(status, "");
    }
    // Escape cancelled the wait only: the window is still open.
    EXPECT_TRUE(dump().at("ui").at("windows").at("ControlsWindow").asBool());

    run("controls-reset\n");
    for (const controls::KeyBinding& b : controls::defaultKeyMap())
        EXPECT_EQ(key(b.action), b.code) << inputActionName(b.action);
    EXPECT_FALSE(eng().prefs.hasKey("key_Jump"));
    EXPECT_EQ(controlsDump().at("keys").at("Jump").asString(), "空格");
}

TEST_F(ControlsWindowTest, ItemWindowKeysToggleTheirWindowsInPlayOnlyAndFollowARebinding) {
    auto front = [&] { return dump().at("ui").at("topWindow").asString(); };
    struct Step {
        const char* press;
        const char* front;  // the window in front afterwards
    };
    const Step steps[] = {
        {"key-down 12\nkey-up 12\n", "Inventory"},  // I opens
        {"key-down 12\nkey-up 12\n", "None"},       // and closes
        {"key-down 6\nkey-up 6\n", "Crafting"},     // C
        {"key-down 5\nkey-up 5\n", "ItemShop"},     // B takes the crafting window's place
        {"key-down 5\nkey-up 5\n", "None"},
        {"pad-down 3\npad-up 3\n", "Inventory"},  // the pad's Y
        {"pad-down 4\npad-up 4\n", "Crafting"},   // and its back button
        {"key-down 41\nkey-up 41\n", "None"},     // Esc closes it; the game plays on
        // In the game menu and over the sleeping window the keys open nothing.
        {"toggle-menu\nkey-down 12\nkey-up 12\n", "GameMenu"},
        {"pad-down 6\npad-up 6\n", "None"},  // start is Esc
        {"sleep-window\nkey-down 6\nkey-up 6\n", "Sleeping"},
        {"key-down 41\nkey-up 41\n", "None"},
    };
    for (const Step& st : steps) {
        run(std::string(st.press) + "frames 1\n");
        EXPECT_EQ(front(), st.front) << st.press;
    }
    EXPECT_EQ(Main::FixedTimeScale, 1.f);

    // The inventory moved to U in the controls window: U toggles it, I is free.
    run("toggle-menu\n");
    openWindow();
    EXPECT_EQ(controlsDump().at("keys").at("Inventory").asString(), "I");
    run("controls-rebind Inventory\nkey-down 24\nkey-up 24\n");
    EXPECT_EQ(eng().prefs.getInt("key_Inventory"), 24);
    EXPECT_EQ(controlsDump().at("keys").at("Inventory").asString(), "U");
    run("window controls hide\ntoggle-menu\ntoggle-menu\nframes 1\n");
    ASSERT_EQ(front(), "None");
    run("key-down 24\nkey-up 24\nframes 1\n");
    EXPECT_EQ(front(), "Inventory");
    run("key-down 12\nkey-up 12\nframes 1\n");
    EXPECT_EQ(front(), "Inventory");
    run("key-down 24\nkey-up 24\nframes 1\n");
    EXPECT_EQ(front(), "None");
    // The menu's Esc stays where it is.
    std::string out, err;
    EXPECT_EQ(runStatus("bind-key Menu 20\n", out, err), 2);
    EXPECT_EQ(runStatus("bind-key Jump 41\n", out, err), 2);
}

TEST_F(ControlsWindowTest, ControllerButtonsAreReboundTheSameWay) {
    openWindow();
    // Jump onto Y; A no longer jumps, Y does.
    run("controls-rebind-pad Jump\npad-down 3\npad-up 3\n");
    EXPECT_EQ(pad(InputAction::Jump), 3);
    EXPECT_EQ(controlsDump().at("pad").at("Jump").asString(), "Y");
    // Use onto Y as well: swapped, Jump takes X.
    run("controls-rebind-pad Use\npad-down 3\npad-up 3\n");
    EXPECT_EQ(pad(InputAction::Use), 3);
    EXPECT_EQ(pad(InputAction::Jump), 2);
    // Start cancels, the guide button is refused.
    run("controls-rebind-pad Rotate\npad-down 6\npad-up 6\ncontrols-rebind-pad Rotate\npad-down 5\npad-up "
        "5\n");
    EXPECT_EQ(pad(InputAction::Rotate), 1);
    EXPECT_TRUE(controlsDump().at("waiting").isNull());

    run("window controls hide\nresume\nframes 30\n");
    const float y0 = pos().y;
    run("pad-down 0\nframes 8\npad-up 0\nframes 1\n");
    EXPECT_NEAR(pos().y, y0, 0.05f);
    run("frames 60\npad-down 2\nframes 8\npad-up 2\n");
    EXPECT_GT(pos().y, y0 + 0.2f);
}

TEST_F(ControlsWindowTest, InvertYTurnsMouseAndStickLookTheOtherWayAndIsKept) {
    run("resume\nframes 2\n");
    auto pitchChange = [&](const std::string& look) {
        run("aim 0 0\nframes 1\n");
        const float before = pm().rotY;
        run(look + "frames 1\npad-look 0 0\n");
        return pm().rotY - before;
    };
    // Mouse up (the window's y grows downward) and the stick pushed up.
    const char* const looks[] = {"mouse-motion 0 -40\n", "pad-look 0 1\n"};
    for (const char* look : looks) {
        SCOPED_TRACE(look);
        run("option invert-y off\n");
        const float normal = pitchChange(look);
        EXPECT_GT(normal, 0.05f);
        run("option invert-y on\n");
        EXPECT_NEAR(pitchChange(look), -normal, 1e-3f);
    }
    // Script look deltas are not the player's mouse: they keep their direction.
    const float scripted = pitchChange("look 0 1\n");
    EXPECT_GT(scripted, 0.f);

    stopGame();
    startGame();
    run("new-map Controls\nframes 30\n");
    EXPECT_TRUE(kb().invertY);
    EXPECT_EQ(eng().prefs.getInt("invert_y"), 1);
}

}  // namespace
