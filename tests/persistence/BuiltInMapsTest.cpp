// Installing the built-in maps with their gold.
#include "core/CoreGameplay.h"
#include "core/DataSystem.h"
#include "persistence/MapGameFixture.h"

namespace {

// Runs install-map as a script line and compares the player's gold before and after, together with
// the notification and the files on disk, so that the map and its 500 gold arrive together or not
// at all.
class BuiltInMapsTest : public MapGameFixture {};

int gold() {
    return DataSystem::API_GetGold();
}

}  // namespace

TEST_F(BuiltInMapsTest, InstallingAMapTwiceGivesItsGoldOnce) {
    const int before = gold();
    run("install-map Premium_Big_Villa\n");
    EXPECT_EQ(gold(), before + 500);
    EXPECT_EQ(notification(), "你收到了地图和黄金。\n玩得高兴");
    EXPECT_FALSE(decodeFile("Premium_Big_Villa.sav").stoppedEarly);
    // The ending .sav makes no difference: both spellings count as the same map.
    run("install-map Premium_Big_Villa.sav\n");
    EXPECT_EQ(gold(), before + 500);
    EXPECT_EQ(notification(), "你已经有这张地图了！");
    EXPECT_EQ(ds().getSavesList(), std::vector<std::string>{"Premium_Big_Villa"});
}

TEST_F(BuiltInMapsTest, AWrongKeyInstallsNothingAndGivesNoGold) {
    // One flipped bit makes the key wrong.
    CoreGameplay::Singleton->mapAssetKey[3] ^= 0x40;
    const int before = gold();
    run("install-map Premium_Cozy_Home\n");
    EXPECT_EQ(gold(), before);
    EXPECT_FALSE(files::exists(path("Premium_Cozy_Home.sav")));
}
