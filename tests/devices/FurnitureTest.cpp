// Tables, benches, chairs and standing torches: placed upright, turned about the vertical, kept
// in the map file; the torch burns at night.
#include <limits>

#include "devices/ChairScript.h"
#include "devices/DeviceTestSupport.h"
#include "devices/SimpleBenchScript.h"
#include "devices/StandingTorchScript.h"
#include "devices/TableScript.h"
#include "environment/Daytime.h"
#include "items/ItemSystem.h"

namespace {

class FurnitureTest : public DeviceGameFixture {};

TEST_F(FurnitureTest, TheStandingTorchIsLitExactlyWhenTheHourIsPast18OrBefore6) {
    PlayerSystem& ps = *PlayerSystem::Singleton;
    run("new-map Torches\nframes 2\n");
    // With no torch on the map the distance is the largest float, so any comparison with a limit
    // comes out as too far.
    EXPECT_EQ(ps.findMinDistToNearestStandingTorch(Vec3(0)), std::numeric_limits<float>::max());
    GameObject* o = placeOnDeck("Torches", "StandingTorch");
    ASSERT_TRUE(o);
    StandingTorchScript* torch = o->getComponent<StandingTorchScript>();
    ASSERT_TRUE(torch);
    // All three parts are required before the checks below reach through them; a missing one ends
    // the test here instead of crashing it.
    ASSERT_TRUE(torch->fire && torch->fireEx && torch->light);
    EXPECT_EQ(torch->fire->name, "Fire");
    EXPECT_EQ(torch->fireEx->name, "FireEx");
    EXPECT_TRUE(torch->light->getComponent<Light>());

    struct Case {
        float hour;
        bool lit;
    };
    // Both limits are exclusive: 18 and 6 are dark, 18.1 and 5.9 are lit. Hours 0 and 23.9 show
    // that the lit span runs across midnight.
    for (const Case c : {Case{18.f, false}, Case{18.1f, true}, Case{6.f, false}, Case{5.9f, true},
                         Case{12.f, false}, Case{0.f, true}, Case{23.9f, true}}) {
        Daytime::API_SetHour(c.hour);
        // Update is called by hand, so no frame moves the clock between setting the hour and
        // reading the light.
        torch->Update();
        EXPECT_EQ(torch->light->activeSelf(), c.lit) << c.hour;
    }
    // And by itself, frame by frame.
    run("hour 21\nframes 2\n");
    EXPECT_TRUE(torch->light->activeSelf());
    run("hour 9\nframes 2\n");
    EXPECT_FALSE(torch->light->activeSelf());

    // The hour was last set to 9 and the light is off, yet both fires come back on with the
    // component. They follow its enabled state, while the light follows the hour.
    torch->setEnabled(false);
    EXPECT_FALSE(torch->fire->activeSelf());
    EXPECT_FALSE(torch->fireEx->activeSelf());
    torch->setEnabled(true);
    EXPECT_TRUE(torch->fire->activeSelf() && torch->fireEx->activeSelf());

    const Vec3 p = o->transform().position();
    // The offset (3, 0, 4) has length 5, the square root of 9 + 16, measured from the torch's own
    // position.
    EXPECT_NEAR(ps.findMinDistToNearestStandingTorch(p + Vec3(3, 0, 4)), 5.f, 1e-4f);
}

TEST_F(FurnitureTest, FurnitureStandsUprightTurnsAboutTheVerticalAndIsKeptInTheMap) {
    struct Case {
        const char* kind;
        ItemType type;
        // Lambdas without captures convert to this plain function pointer, which lets each row
        // test for its own component type.
        bool (*marked)(const GameObject&);
    };
    const Case cases[] = {
        {"Table", ItemType::Table,
         [](const GameObject& o) { return o.getComponent<TableScript>() != nullptr; }},
        {"Bench", ItemType::Bench,
         [](const GameObject& o) { return o.getComponent<SimpleBenchScript>() != nullptr; }},
        {"Chair", ItemType::Chair,
         [](const GameObject& o) { return o.getComponent<ChairScript>() != nullptr; }},
    };
    for (const Case& c : cases) {
        const std::string map = std::string("Furniture") + c.kind;
        // A tap on the rotate button while carrying it turns it a quarter about the vertical.
        run("new-map " + map + "\nframes 30\ngive " + c.kind + " 1\nhold " + c.kind +
            "\nteleport 0.2 1 0\naim 0 -60\nframes 30\nrotate-down\nframes 1\nrotate-up\nframes 30\n"
            "use-down\nframes 1\nuse-up\nframes 1\n");
        PlayerSystem& ps = *PlayerSystem::Singleton;
        ASSERT_EQ(ps.createdObjects.size(), 1u) << c.kind;
        GameObject* o = ps.createdObjects[0].get();
        EXPECT_TRUE(c.marked(*o)) << c.kind;
        EXPECT_EQ(ItemSystem::findItemTypeForObject(o), c.type) << c.kind;
        const Quat rot = o->transform().rotation();
        // Its own z axis points up; its y axis lies flat, turned a quarter from where it started.
        EXPECT_NEAR(glm::dot(rot * Vec3(0, 0, 1), math::Up), 1.f, 1e-4f) << c.kind;
        // The absolute value accepts a quarter turn in either direction. Without any turn the y
        // axis would lie along world z and the product would be 0.
        EXPECT_NEAR(std::abs(glm::dot(rot * Vec3(0, 1, 0), Vec3(1, 0, 0))), 1.f, 1e-4f) << c.kind;
        const Vec3 pos = o->transform().position();
        // Opening the game menu saves the map, so this has to come before the restart. The
        // position and rotation above are copies, because the object they came from belongs to the
        // old game.
        run("pause\nresume\n");

        startGame();
        run("load-map " + map + "\nframes 1\n");
        // The singleton is fetched again, since the reference taken before the restart belongs to
        // the old game.
        ASSERT_EQ(PlayerSystem::Singleton->createdObjects.size(), 1u) << c.kind;
        GameObject* loaded = PlayerSystem::Singleton->createdObjects[0].get();
        EXPECT_TRUE(c.marked(*loaded)) << c.kind;
        EXPECT_LT(math::distance(loaded->transform().position(), pos), 1e-4f) << c.kind;
        // A quaternion and its negative are the same rotation, so a product of 1 or -1 both count
        // as unchanged.
        EXPECT_NEAR(std::abs(glm::dot(loaded->transform().rotation(), rot)), 1.f, 1e-4f) << c.kind;
    }
}

// The built-in maps place their furniture standing, whichever axis a template stands on.
TEST_F(FurnitureTest, EveryObjectOfTheBuiltInMapsStandsUpright) {
    for (const char* name : {"Premium_Big_Villa", "Premium_Raft_House", "Premium_Cozy_Home"}) {
        run(std::string("install-map ") + name + "\nload-map " + name + "\nframes 2\n");
        PlayerSystem& ps = *PlayerSystem::Singleton;
        ASSERT_FALSE(ps.createdObjects.empty()) << name;
        for (const Ref<GameObject>& r : ps.createdObjects) {
            const ItemType t = ItemSystem::findItemTypeForObject(r.get());
            // These three kinds stand on their own y axis; everything else placed in the maps is
            // expected to stand on z. A new kind that stands on y has to be added here.
            const bool standsOnY =
                t == ItemType::Cooker || t == ItemType::Chest || t == ItemType::WaterPurifier;
            const Vec3 up = r->transform().rotation() * (standsOnY ? Vec3(0, 1, 0) : Vec3(0, 0, 1));
            EXPECT_NEAR(up.y, 1.f, 1e-4f) << name << ": " << itemTypeName(t);
        }
    }
}

}  // namespace
