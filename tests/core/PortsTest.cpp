// The ports through which gameplay reaches the screens and a shared game: their stand-ins when
// nothing is attached, and that the game's actions arrive at an attached one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "building/BuildSystem.h"
#include "core/ports/GameScreens.h"
#include "core/ports/InputState.h"
#include "core/ports/Notices.h"
#include "core/ports/SharedGame.h"
#include "items/InventorySystem.h"
#include "player/PlayerSystem.h"
#include "screens/UIGamePlayMain.h"
#include "support/EngineFixture.h"
#include "support/GameFixture.h"

namespace {

using BareEnginePortsTest = EngineFixture;

TEST_F(BareEnginePortsTest, WithNothingAttachedNoticesGoToTheLogAndTheRestStandsStill) {
    Engine::resetStatics();
    ports::notices().showNotification("没有屏幕");
    ports::notices().showWarning("ignored");
    const auto& lines = eng().log.recent();
    // The whole recent log is searched, so the line may stand anywhere among other messages.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "notification without a game screen: 没有屏幕"),
              lines.end());

    EXPECT_FALSE(ports::input().useDownThisFrame);
    EXPECT_EQ(ports::input().takeDragDelta(), Vec2(0.f));
    EXPECT_FALSE(ports::screens().hasGameScreen());
    EXPECT_FALSE(ports::screens().hasQuickBar());
    EXPECT_EQ(ports::screens().createDeviceLabel(false), nullptr);
    EXPECT_FALSE(ports::screens().pressButton(ScreenButton::Use, true));
    EXPECT_FALSE(ports::sharedGame().isMultiplayerGameActive());
    EXPECT_FALSE(ports::sharedGame().hasNetworkActivity());
    // Auto-save is the one answer here that defaults to true: without a shared game nothing should
    // hold back saving.
    EXPECT_TRUE(ports::sharedGame().isAutoSaveEnabled());
}

// Writes down every hook it hears.
struct RecordingSharedGame : ISharedGame {
    // Calls are kept as text in the order they arrive, so one comparison covers the kind of hook,
    // its arguments and the number of calls.
    std::vector<std::string> heard;
    void onLocalPlayerBuild(BuildableType t, int32_t x, int32_t y, int32_t z, int32_t r) override {
        heard.push_back("build " + std::to_string(static_cast<int>(t)) + " " + std::to_string(x) + " " +
                        std::to_string(y) + " " + std::to_string(z) + " " + std::to_string(r));
    }
    void onChangedActiveItem(ItemType t) override {
        heard.push_back("item " + std::to_string(static_cast<int>(t)));
    }
};

class GamePortsTest : public GameFixture {};

TEST_F(GamePortsTest, TheGameScreenIsTheNoticesAndTheInputItInstalled) {
    UIGamePlayMain* ui = UIGamePlayMain::Singleton;
    ASSERT_NE(ui, nullptr);
    ports::notices().showNotification("你好");
    EXPECT_EQ(ui->NotificationText.text, "你好");
    ports::notices().setHoldCircle(0.25f);
    EXPECT_FLOAT_EQ(ui->FracCircle.fillAmount, 0.25f);
    // The drag enters through the screen's handler and leaves through the input port. Both work on
    // the same static value, and taking it resets it to zero so that one movement is not applied
    // twice.
    ui->OnDragOnTapDetector(Vec2(2.f, 1.f));
    EXPECT_EQ(ports::input().takeDragDelta(), Vec2(2.f, 1.f));
    EXPECT_EQ(UIGamePlayMain::dragDeltaTapDet, Vec2(0.f)) << "taking the drag clears it";
    EXPECT_TRUE(ports::screens().hasGameScreen());
}

TEST_F(GamePortsTest, OnlyTheLocalPlayersBuildsAndItemChangesReachTheSharedGame) {
    RecordingSharedGame shared;
    ports::installSharedGame(&shared);
    BuildSystem* b = BuildSystem::Singleton;
    ASSERT_NE(b, nullptr);
    // Buildings from the start of the game are removed so that the slots used below are free.
    b->deleteAllBuildings();
    // The last argument says whether the local player built it; only the call with true may reach
    // the hook.
    ASSERT_TRUE(b->placeOnGrid(BuildableType::Floor, 3, 0, 1, 0, false));
    EXPECT_TRUE(shared.heard.empty()) << "a build from a map or another player is not reported";
    ASSERT_TRUE(b->placeOnGrid(BuildableType::Floor, 4, 0, 1, 2, true));
    EXPECT_FALSE(b->placeOnGrid(BuildableType::Floor, 4, 0, 1, 2, true)) << "the slot is taken";
    // Still one entry after three placements: neither the foreign build nor the refused one was
    // reported.
    ASSERT_EQ(shared.heard.size(), 1u);
    EXPECT_EQ(shared.heard[0],
              "build " + std::to_string(static_cast<int>(BuildableType::Floor)) + " 4 0 1 2");

    shared.heard.clear();
    // Adding the hammer reports nothing by itself. The list compared below holds a single entry,
    // from making it the active item.
    InventorySystem::Singleton->addItem(ItemType::Hammer, 1, false);
    PlayerSystem::Singleton->setActiveItem(ItemType::Hammer, false);
    EXPECT_EQ(shared.heard,
              std::vector<std::string>{"item " + std::to_string(static_cast<int>(ItemType::Hammer))});
    // The port holds a pointer to a local object, so it must let go before the test returns. The
    // address check shows that another object answers afterwards.
    ports::uninstallSharedGame(&shared);
    EXPECT_NE(&ports::sharedGame(), &shared);
}

}  // namespace
