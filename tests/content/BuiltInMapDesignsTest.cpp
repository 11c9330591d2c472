// The built-in map designs: the assets the build made of them, and playing them.
#include "building/BuildSystem.h"
#include "content/MapContent.h"
#include "core/CoreGameplay.h"
#include "formats/map/Scramble.h"
#include "items/InventorySystem.h"
#include "items/ItemSystem.h"
#include "persistence/MapGameFixture.h"
#include "player/PlayerSystem.h"

namespace {

// Adds no state of its own; it gives these tests their own suite name on top of the map fixture.
class BuiltInMapsTest : public MapGameFixture {};

}  // namespace

TEST_F(BuiltInMapsTest, TheAssetsAreTheDesignsScrambledWithTheGamesKey) {
    for (const BuiltInMap& m : builtInMaps()) {
        auto asset = files::readAll(eng().paths.asset("maps/" + m.assetName));
        // ASSERT, because the lines below dereference the result; one unreadable asset ends the
        // whole test.
        ASSERT_TRUE(asset) << m.assetName;
        // Applying scrambled with the game's key to the stored bytes has to give back the plain
        // map file.
        const std::vector<uint8_t> plain = scrambled(std::vector<uint8_t>(asset->begin(), asset->end()),
                                                     CoreGameplay::Singleton->mapAssetKey);
        const MapFileCheck check = checkMapFile(plain);
        EXPECT_FALSE(check.damaged()) << m.assetName << ": " << check.damage;
        EXPECT_TRUE(check.hasChecksum) << m.assetName;
        MapData read = check.read.map;
        // Emptied on the copy so that bytes left over from reading the file cannot make it differ
        // from the design.
        read.trailing.clear();
        EXPECT_EQ(read, m.design) << m.assetName;
        // Scrambled, it does not read as a map.
        EXPECT_TRUE(decodeMap(std::vector<uint8_t>(asset->begin(), asset->end())).stoppedEarly)
            << m.assetName;
    }
}

// Every element of every design stands where the build rules let a player put it, in file order
// (the first floor is the seed a raft grows from), and the raft loads whole.
TEST_F(BuiltInMapsTest, EveryBuiltInRaftLoadsWholeAndFollowsTheBuildRules) {
    for (const BuiltInMap& m : builtInMaps()) {
        // Cuts the four-character ending off the asset name, since the script commands take the
        // bare map name.
        const std::string name = m.assetName.substr(0, m.assetName.size() - 4);
        run("install-map " + name + "\nload-map " + name + "\nframes 2\n");
        BuildSystem& bs = *BuildSystem::Singleton;
        EXPECT_EQ(bs.build().size(), m.design.raft.size()) << name;
        // The maps load one after another in the same run, so a count of 1 also shows that hammers
        // do not pile up.
        EXPECT_EQ(InventorySystem::Singleton->getItemCount(ItemType::Hammer), 1) << name;

        // The raft is built again from nothing, so that each element is judged with just the
        // earlier ones in place.
        bs.deleteAllBuildings();
        for (size_t i = 0; i < m.design.raft.size(); ++i) {
            const MapElement& e = m.design.raft[i];
            // A copy, because canPlaceKind may turn it. Being allowed in another rotation is not
            // enough: the comparison below wants the design's own.
            int rot = e.rot;
            if (i > 0) {
                EXPECT_TRUE(bs.canPlaceKind(e.type, e.x, e.y, e.z, rot))
                    << name << ": " << buildableTypeName(e.type) << " at " << e.x << " " << e.y << " " << e.z;
                EXPECT_EQ(rot, e.rot)
                    << name << ": " << buildableTypeName(e.type) << " at " << e.x << " " << e.y << " " << e.z;
            }
            // Spawns with the design's rotation, not the one the rules settled on, so one failed
            // element does not distort the checks after it. False is the expected result here.
            EXPECT_FALSE(bs.spawnOnGrid(e.type, e.x, e.y, e.z, e.rot, false)) << name << " element " << i;
        }
    }
}

TEST_F(BuiltInMapsTest, EveryBuiltInMapsDevicesAndFurnitureLoad) {
    // Runs before any map is loaded: GTEST_SKIP leaves the whole test, so one missing template
    // skips every map.
    for (const BuiltInMap& m : builtInMaps())
        for (const MapObject& o : m.design.objects)
            if (!ItemSystem::Singleton->findPrefabForItemType(o.kind) || !PlayerSystem::Singleton)
                GTEST_SKIP() << "no placed-object template for " << itemTypeName(o.kind) << " yet";
    for (const BuiltInMap& m : builtInMaps()) {
        const std::string name = m.assetName.substr(0, m.assetName.size() - 4);
        // Cleared for each map, so a READ: entry found below belongs to the map named in the
        // message.
        eng().log.clearRecent();
        run("install-map " + name + "\nload-map " + name + "\nframes 2\n");
        EXPECT_FALSE(eng().log.contains("READ:")) << name;
        PlayerSystem::Singleton->checkForDeletedObjects();
        EXPECT_EQ(PlayerSystem::Singleton->createdObjects.size(), m.design.objects.size()) << name;
    }
}
