// The room's world on its own: what the server owns, without sockets.
#include <gtest/gtest.h>

#include "LobbyHarness.h"
#include "lobby/RoomWorld.h"

using lobby::RoomWorld;
using wire::UpdateRecord;
using wire::UpdateType;

TEST(RoomWorld, FirstDebrisTravelsWithTheMap) {
    RoomWorld w(7);
    ASSERT_TRUE(w.load(lobbytest::sampleMapFile()));
    lobby::WorldEvents ev;
    w.spawnFirstItems(1000, ev);
    EXPECT_EQ(ev.size(), 15u);
    // None of it so far downstream that it sinks at once.
    lobby::WorldEvents none;
    w.advance(0.1f, 1100, none);
    EXPECT_TRUE(none.empty());
    const MapReadResult r = decodeMap(w.mapFileNow());
    ASSERT_FALSE(r.stoppedEarly);
    ASSERT_TRUE(r.map.floating.has_value());
    EXPECT_EQ(r.map.floating->size(), 15u);
    // Spawn ids are unique even within one wave, so that one taker takes one item.
    for (size_t i = 1; i < ev.size(); ++i)
        EXPECT_GT(ev[i].spawnId, ev[i - 1].spawnId);
}
