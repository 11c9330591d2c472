/*
 * Hands devices saved blocks with unusable times, then runs enough frames for a normal cycle and
 * expects them to finish all the same. The blocks go straight to readFrom, so no map file has to
 * be damaged on disk.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "devices/Cooker.h"
#include "devices/DeviceFixture.h"
#include "devices/SeedBox.h"
#include "devices/WaterPurifier.h"
#include "formats/map/MapData.h"

namespace {

// Device blocks read from a damaged map file: the device still finishes its cycle.
class DeviceBlocksTest : public DeviceFixture {};

TEST_F(DeviceBlocksTest, ADamagedTimerNeverKeepsADeviceBusyForEver) {
    newMap("Damaged");
    GameObject* still = place("WaterPurifier", 0.2f, -0.3f);
    GameObject* grill = place("Cooker", 1.1f, -0.3f);
    ASSERT_TRUE(still && grill);
    // A plain countdown would not end on the first two: NaN fails every comparison, and infinity
    // less a step is still infinity. 1e9 seconds would end, but only after some 31 years.
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         1e9f};
    for (float t : bad) {
        WaterPurifier* wp = still->getComponent<WaterPurifier>();
        Cooker* c = grill->getComponent<Cooker>();
        // Both devices were left Ready by the round before, so they are emptied before the next
        // block is read.
        wp->onWaterTaken();
        c->onFoodTakenFromCooker();
        wp->readFrom(PurifierBlock{static_cast<int32_t>(WaterPurifierState::Purifying), t});
        c->readFrom(CookerBlock{static_cast<int32_t>(CookerState::Cooking), ItemType::Potato, t});
        // 310 frames of 0.1 make 31 seconds, just over one cooking time.
        run("frames 310 0.1\n");
        EXPECT_EQ(wp->state, WaterPurifierState::Ready) << t;
        EXPECT_EQ(c->state, CookerState::Ready) << t;
    }
}

TEST_F(DeviceBlocksTest, ASlotWithoutAGrowingTimeStillGrowsToFullSize) {
    newMap("DamagedBox");
    GameObject* o = place("SeedPot", 0.2f, -0.3f);
    ASSERT_NE(o, nullptr);
    SeedBox* sb = o->getComponent<SeedBox>();
    SeedBoxBlock blk;
    // Here the last value is zero, and dividing by it would give a scale that is not finite; the
    // next slot has NaN in the middle value instead.
    blk.slots[0] = {ItemType::Potato, 100.f, 0.f};
    blk.slots[1] = {ItemType::Potato, std::numeric_limits<float>::quiet_NaN(), 200.f};
    sb->readFrom(blk);
    run("frames 2\n");
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(sb->slots[i].inst);
        EXPECT_TRUE(std::isfinite(sb->slots[i].inst->transform().localScale().x)) << i;
    }
    // 241 seconds, by which time both damaged slots must be ready.
    run("frames 2410 0.1\n");
    EXPECT_EQ(sb->getReadySlotCount(), 2);
    // A free slot reads back exactly as it was stored.
    SeedBoxBlock out;
    sb->writeTo(out);
    EXPECT_EQ(out.slots[2], SeedBoxSlotBlock{});
}

}  // namespace
