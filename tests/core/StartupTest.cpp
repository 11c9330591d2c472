// Start-up of the whole game scene: first run against later runs, and the hour saved every 15 s.
#include <gtest/gtest.h>

#include "building/BuildSystem.h"
#include "core/CoreGameplay.h"
#include "core/DataSystem.h"
#include "core/ISystem.h"
#include "core/IUIController.h"
#include "core/MainSystem.h"
#include "items/InventorySystem.h"
#include "items/ItemSystem.h"
#include "score/ScoreSystem.h"
#include "screens/UIGamePlayMain.h"
#include "support/GameFixture.h"

namespace {

using StartupTest = GameFixture;

TEST_F(StartupTest, FirstRunSetsTheFlagsTheSensitivityAndSavesTheStartingHour) {
    const Prefs& p = eng().prefs;
    ASSERT_NE(CoreGameplay::Singleton, nullptr);
    EXPECT_TRUE(CoreGameplay::Singleton->bIsPlayingFirstTime);
    EXPECT_EQ(p.getInt("is_playing_first_time"), 1);
    EXPECT_EQ(p.getInt("sensiv_first_time"), 1);
    EXPECT_FLOAT_EQ(p.getFloat("sensivity"), 0.35f);
    // No frames have been run by the test yet, so this value comes from the save made during
    // start-up, not from the periodic one.
    EXPECT_FLOAT_EQ(p.getFloat("game_time"), eng().sky->hour());
    EXPECT_EQ(p.getInt("gold_amount"), 0);
}

TEST_F(StartupTest, LaterRunContinuesTheSavedHourAndKeepsTheSensitivity) {
    eng().prefs.setFloat("sensivity", 0.8f);
    eng().sky->setHour(21.5f);
    // The count assumes 60 frames a second: 900 frames are 15 seconds.
    frames(15 * 60);  // the first SaveTime
    const float saved = eng().prefs.getFloat("game_time");
    EXPECT_NEAR(saved, eng().sky->hour(), 1e-4f);
    // A value above 21.5 proves that the clock kept running before the save, so the restart below
    // has to restore this hour and not the one set by hand.
    EXPECT_GT(saved, 21.5f);

    // Start-up runs again over the same preferences, which is what makes it a later run.
    startGame();
    EXPECT_FALSE(CoreGameplay::Singleton->bIsPlayingFirstTime);
    EXPECT_FLOAT_EQ(eng().sky->hour(), saved);
    EXPECT_FLOAT_EQ(eng().prefs.getFloat("sensivity"), 0.8f);
}

TEST_F(StartupTest, SensitivityDefaultIsAppliedOnceEvenAfterTheFirstRun) {
    // A device that ran before the sensitivity flag existed gets the default once.
    eng().prefs.setInt("sensiv_first_time", 0);
    // A value other than the default makes it visible whether start-up overwrites it.
    eng().prefs.setFloat("sensivity", 0.9f);
    startGame();
    EXPECT_FLOAT_EQ(eng().prefs.getFloat("sensivity"), 0.35f);
    // The start above has set the flag again, so this time the player's 0.9 must survive.
    eng().prefs.setFloat("sensivity", 0.9f);
    startGame();
    EXPECT_FLOAT_EQ(eng().prefs.getFloat("sensivity"), 0.9f);
}

TEST_F(StartupTest, HourIsSavedEveryFifteenSecondsStartingFifteenSecondsIn) {
    const float firstRun = eng().prefs.getFloat("game_time");
    // The clock is moved away from the saved hour so that a save coming too early would change the
    // stored value.
    eng().sky->setHour(3.f);
    // 840 frames stop one second short of the save; the 60 after them complete the 15 seconds.
    frames(14 * 60);
    EXPECT_FLOAT_EQ(eng().prefs.getFloat("game_time"), firstRun) << "only the first-run save so far";
    frames(60);
    const float first = eng().prefs.getFloat("game_time");
    // The tolerance leaves room for the clock to move on slightly between the save and the last
    // frame.
    EXPECT_NEAR(first, eng().sky->hour(), 0.001f);
    eng().sky->setHour(10.f);
    frames(14 * 60);
    EXPECT_FLOAT_EQ(eng().prefs.getFloat("game_time"), first);
    frames(60);
    EXPECT_NEAR(eng().prefs.getFloat("game_time"), eng().sky->hour(), 0.001f);
    // The hour saved before was a little over 3, so a value above 10 can only come from a second
    // save.
    EXPECT_GT(eng().prefs.getFloat("game_time"), 10.f);
}

TEST_F(StartupTest, EverySystemReportsLoadedAndTheCoreSingletonsAreSet) {
    // The flag is read only after two frames have passed, not directly after start-up.
    frames(2);
    EXPECT_TRUE(CoreGameplay::Singleton->AreAllSystemsLoaded);
    EXPECT_NE(MainSystem::Singleton, nullptr);
    EXPECT_NE(DataSystem::Singleton, nullptr);
    EXPECT_NE(ScoreSystem::Singleton, nullptr);
    EXPECT_NE(UIGamePlayMain::Singleton, nullptr);
    EXPECT_EQ(UIGamePlayMain::Singleton, UIGamePlayMain::Instance);
}

TEST_F(StartupTest, SceneOrdersInventoryBeforeBuildingBeforeItems) {
    GameObject* container = CoreGameplay::Singleton->SystemsContainer.get();
    ASSERT_NE(container, nullptr);
    // -1 stands for not found; otherwise each variable holds the child's position in the
    // container, which is the order under test.
    int inventory = -1, build = -1, items = -1, i = 0;
    for (Transform* ch : container->transform().children()) {
        GameObject* o = ch->gameObject();
        EXPECT_NE(o->getComponent<ISystem>(), nullptr) << o->name << " carries no system";
        if (o->getComponent<InventorySystem>()) inventory = i;
        if (o->getComponent<BuildSystem>()) build = i;
        if (o->getComponent<ItemSystem>()) items = i;
        ++i;
    }
    // Checking the inventory alone is enough: if it is at 0 or later, the two comparisons below
    // fail for a building or item system left at -1.
    ASSERT_GE(inventory, 0);
    EXPECT_LT(inventory, build);
    EXPECT_LT(build, items);
    // Every screen controller of the scene is on the director's list.
    for (IUIController* c : eng().scene.findObjectsOfType<IUIController>(true)) {
        // Controllers are matched by address, so a different object of the same type on the list
        // does not count.
        bool listed = false;
        for (auto& r : CoreGameplay::Singleton->UIControllers)
            listed = listed || r.get() == c;
        EXPECT_TRUE(listed) << c->gameObject()->name;
    }
}

}  // namespace
