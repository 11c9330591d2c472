// The bed: its label opens the sleeping window, and a night's sleep passes the hours and heals.
#include "devices/BedScript.h"
#include "devices/Chest.h"
#include "devices/DeviceTestSupport.h"
#include "environment/Daytime.h"
#include "player/PlayerLifeFunctionsSystem.h"

namespace {

class BedTest : public DeviceGameFixture {
protected:
    BedScript* placeBed() {
        GameObject* o = placeOnDeck("Beds", "Bed");
        return o ? o->getComponent<BedScript>() : nullptr;
    }
    UIGamePlayMain& ui() { return *UIGamePlayMain::Singleton; }
};

TEST_F(BedTest, SleepingEightHoursAt2045WakesAtFourWithEightMoreHealth) {
    BedScript* bed = placeBed();
    ASSERT_TRUE(bed);

    PlayerLifeFunctionsSystem& life = *PlayerLifeFunctionsSystem::Singleton;
    life.health.cur = 50.f;
    run("gold 20\nhour 20.75\nframes 1\ntap-label\n");
    EXPECT_TRUE(ui().SleepingWindow.active);
    EXPECT_EQ(ui().sleepingTime, 1);
    EXPECT_EQ(ui().SleepingTxtTime.text, "1 h");
    EXPECT_EQ(ui().SleepingTxtPriceGold.text, "-1 金币");

    run("sleep-slider 0.305\nsleep-pay gold\n");
    EXPECT_FLOAT_EQ(Daytime::API_GetHour(), 4.f);
    EXPECT_NEAR(life.health.cur, 58.f, 0.05f);
    EXPECT_FALSE(ui().SleepingWindow.active);
    EXPECT_EQ(dump().at("gold").asInt(), 12);

    // Opened again after the slider was moved and the window closed unused ("不睡了"), the
    // slider starts at one hour again.
    run("tap-label\nsleep-slider 1\n");
    EXPECT_EQ(ui().sleepingTime, 24);
    ui().sleep.HideSleepingWindow();
    run("tap-label\n");
    EXPECT_EQ(ui().sleepingTime, 1);
    EXPECT_FLOAT_EQ(ui().SleepingTimeSlider.value, 0.f);
}

// Both devices with a fixed caption: no label while carried, one once placed, gone with them.
TEST_F(BedTest, AChestOrBedCarriedAsAPreviewHasNoLabelAndShowsOneOncePlaced) {
    struct Case {
        const char* kind;
        const char* caption;
    };
    for (const Case c : {Case{"Chest", "打开"}, Case{"Bed", "睡觉"}}) {
        run(std::string("new-map Preview") + c.kind + "\nframes 30\ngive " + c.kind + " 1\nhold " + c.kind +
            "\nteleport 0.2 1 0\naim 0 -60\nframes 30\n");
        GameObject* preview = PlayerSystem::Singleton->creatingObject.get();
        ASSERT_TRUE(preview) << c.kind;
        FixedCaptionButton* device = preview->getComponent<Chest>();
        if (!device) device = preview->getComponent<BedScript>();
        ASSERT_TRUE(device) << c.kind;
        device->recreateButton();
        EXPECT_FALSE(device->but) << c.kind;
        run("use-down\nframes 1\nuse-up\nframes 1\n");
        ASSERT_TRUE(device->but) << c.kind;
        EXPECT_EQ(device->but->text(), c.caption);
        // Made 1.0 above the device, then kept 0.4 above it.
        run("frames 2\n");
        EXPECT_NEAR(device->but->p.y, preview->transform().position().y + 0.4f, 1e-4f) << c.kind;
        const Ref<DeviceLabel> label = device->but;
        PlayerSystem::Singleton->deleteCreatedObjects();
        run("frames 1\n");
        EXPECT_FALSE(label) << c.kind;
    }
}

}  // namespace
