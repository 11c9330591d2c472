// Shared games played end to end: a real driftwood-lobby and headless games (a room owner and
// its guests), each its own process paced to the wall clock, driven step by step through the
// multiplayer windows and the player's own actions. Conditions are waited for, never slept for.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <sstream>

#include "GameProcess.h"
#include "SharedGameSupport.h"
#include "UdpLossProxy.h"
#include "engine/Paths.h"
#include "formats/map/MapCodec.h"
#include "lobby/LobbyHarness.h"

namespace {

using namespace std::chrono_literals;
using lobbytest::LobbyProcess;
using nettest::at;
using nettest::createRoom;
using nettest::GameProcess;
using nettest::joinRoom;
using nettest::kLobbyClock;
using nettest::num;
using nettest::shownAvatars;
using nettest::world;
using Clock = std::chrono::steady_clock;

// The hammer's swing over the start raft's -z edge: a floor beyond it.
const char* const kBuildFloor =
    "give Plank 20\ngive Rope 10\ngive Hammer 1\nhold Hammer\nteleport 0 1 -0.2\naim 180 -45\nframes 10\n"
    "use-down\nframes 1\nuse-up\nframes 60\n";

// Puts ITEM down on the deck ahead of a player standing at (x, -0.3) looking along +z; it lands
// at about (x, 0.3).
std::string placeAhead(const std::string& item, double x) {
    return "give " + item + " 1\nhold " + item + "\nteleport " + num(x) + " 1 -0.3\naim 0 -70\nframes 60\n" +
           "use-down\nframes 1\nuse-up\nframes 5\n";
}
// Stands 0.9 beyond what placeAhead put at x and looks down at it.
std::string faceDevice(double x) {
    return "teleport " + num(x) + " 1 1.2\nframes 40\naim 180 -30\nframes 5\n";
}
const char* const kUse = "use-down\nframes 1\nuse-up\nframes 2\n";

const Json* findObject(const Json& d, const std::string& kind) {
    const Json& objects = d.at("objects");
    for (const Json& o : objects.items())
        if (o.at("kind").asString() == kind) return &o;
    return nullptr;
}
std::string deviceState(const Json& d, const std::string& kind) {
    const Json* o = findObject(d, kind);
    return o && !o->at("state").isNull() ? o->at("state").asString() : "";
}
int chestCount(const Json& d, const std::string& type) {
    const Json* c = findObject(d, "Chest");
    int n = 0;
    if (c)
        for (const Json& s : c->at("items").items())
            if (s.at("type").asString() == type) n += s.at("count").asInt();
    return n;
}
int inventoryCount(const Json& d, const std::string& type) {
    int n = 0;
    for (const Json& s : d.at("inventory").items())
        if (s.at("type").asString() == type) n += s.at("count").asInt();
    return n;
}
int inventoryTotal(const Json& d) {
    int n = 0;
    for (const Json& s : d.at("inventory").items())
        n += s.at("count").asInt();
    return n;
}
bool hasFloating(const Json& d, int id) {
    for (const Json& f : d.at("floating").at("items").items())
        if (f.at("id").asInt() == id) return true;
    return false;
}

// A game's step that must succeed: its dump, or the test stops showing what the game said.
#define STEP(game, commands)                  \
    ([&]() {                                  \
        auto d_ = (game).step(commands);      \
        EXPECT_TRUE(d_) << (game).describe(); \
        return d_;                            \
    }())

// Runs short steps of `game` until `ok` holds for its dump; the last dump, or nothing when the
// time ran out or the game stopped.
std::optional<Json> until(GameProcess& game, const std::function<bool(const Json&)>& ok,
                          std::chrono::seconds timeout = 60s) {
    const auto end = Clock::now() + timeout;
    std::optional<Json> last;
    while (Clock::now() < end) {
        last = game.step("frames 10");
        if (!last) break;
        if (ok(*last)) return last;
    }
    ADD_FAILURE() << "the condition never held in " << game.describe();
    return std::nullopt;
}

TEST(SharedGameEndToEnd, PlayersShareBuildsDevicesAChestAndDebrisLateJoinersCatchUpAndAllOutliveTheLobby) {
    const auto t0 = Clock::now();
    LobbyProcess lobby({}, kLobbyClock);
    GameProcess owner("owner", "", at("127.0.0.1", lobby.port(), 1));
    GameProcess alice("alice", "", at("127.0.0.1", lobby.port(), 2));
    GameProcess bob("bob", "", at("127.0.0.1", lobby.port(), 3));

    // The owner opens a room on a new map; two guests join it and play the same raft.
    auto o = STEP(owner, createRoom("Owner", "isle"));
    ASSERT_TRUE(o);
    EXPECT_EQ(o->at("map").at("id").asString(), "isle");
    const int aj = alice.send(joinRoom("Alice", "isle"));
    const int bj = bob.send(joinRoom("Bob", "isle"));
    auto a = alice.result(aj);
    auto b = bob.result(bj);
    ASSERT_TRUE(a) << alice.describe();
    ASSERT_TRUE(b) << bob.describe();
    EXPECT_EQ(a->at("network").at("mode").asString(), "RoomGuest");
    EXPECT_EQ(world(*a), world(*o));
    EXPECT_EQ(world(*b), world(*o));

    // The owner builds as a player does; the guests see the element, and the owner's avatar
    // with the hammer and the element's ghost.
    o = STEP(owner, kBuildFloor);
    ASSERT_TRUE(o);
    ASSERT_EQ(o->at("raft").at("count").asInt(), 5);
    for (GameProcess* g : {&alice, &bob}) {
        auto d = until(*g, [&](const Json& d) {
            bool hammer = false;
            for (const Json& av : d.at("network").at("avatars").items())
                hammer |= av.at("shown").asBool() && av.at("item").asString() == "Hammer" &&
                          av.at("ghost").dump() == "\"Floor\"";
            return hammer && d.at("raft").at("count").asInt() == 5;
        });
        ASSERT_TRUE(d);
        EXPECT_EQ(world(*d), world(*o)) << g->name();
    }

    // A guest places a purifier and starts it; everyone sees it purify, and finish when the
    // lobby says so.
    a = STEP(alice, placeAhead("WaterPurifier", 1.2) + "give SaltWaterMug 1\nhold SaltWaterMug\n" +
                        faceDevice(1.2) + kUse);
    ASSERT_TRUE(a);
    EXPECT_EQ(deviceState(*a, "WaterPurifier"), "Purifying");
    const auto started = Clock::now();
    for (GameProcess* g : {&owner, &bob})
        EXPECT_TRUE(until(*g, [](const Json& d) { return deviceState(d, "WaterPurifier") == "Purifying"; }))
            << g->name();
    {
        std::vector<std::pair<GameProcess*, int>> waits;
        for (GameProcess* g : {&owner, &alice, &bob})
            waits.emplace_back(g, g->send("wait-until /objects/0/state Ready 60"));
        for (auto [g, n] : waits) {
            auto d = g->result(n);
            ASSERT_TRUE(d) << g->describe();
            // The lobby said so (a record's line: in the dump's recent lines, not the log file).
            EXPECT_NE(d->at("log").dump().find("Purifier done received"), std::string::npos) << g->name();
        }
    }
    EXPECT_GE(std::chrono::duration<double>(Clock::now() - started).count(), 30 / kLobbyClock * 0.5);

    // The owner places a chest and puts ten planks in: the lobby takes them and tells everyone.
    o = STEP(owner,
             placeAhead("Chest", 0.2) + faceDevice(0.2) +
                 "tap-label\nframes 2\ntap-item left Plank\nmove-items amount 10\nmove-items to-chest\n"
                 "move-items close\nframes 2\n");
    ASSERT_TRUE(o);
    o = until(owner, [](const Json& d) { return chestCount(d, "Plank") == 10; });
    a = until(alice, [](const Json& d) { return chestCount(d, "Plank") == 10; });
    b = until(bob, [](const Json& d) { return chestCount(d, "Plank") == 10; });
    ASSERT_TRUE(o && a && b);

    // A guest takes six planks out: over every inventory and the chest, no plank is made or lost.
    const auto planksEverywhere = [](const Json& o, const Json& a, const Json& b) {
        return inventoryCount(o, "Plank") + inventoryCount(a, "Plank") + inventoryCount(b, "Plank") +
               chestCount(o, "Plank");
    };
    const int planks = planksEverywhere(*o, *a, *b);
    const int bobBefore = inventoryCount(*b, "Plank");
    b = STEP(bob, faceDevice(0.2) +
                      "tap-label\nframes 2\ntap-item right 0\nmove-items amount 6\nmove-items to-inventory\n"
                      "move-items close\nframes 2\n");
    ASSERT_TRUE(b);
    b = until(bob, [&](const Json& d) {
        return chestCount(d, "Plank") == 4 && inventoryCount(d, "Plank") == bobBefore + 6;
    });
    o = until(owner, [](const Json& d) { return chestCount(d, "Plank") == 4; });
    a = until(alice, [](const Json& d) { return chestCount(d, "Plank") == 4; });
    ASSERT_TRUE(o && a && b);
    EXPECT_EQ(planksEverywhere(*o, *a, *b), planks);

    // A floating item a guest picks up goes from every sea. It is one the owner's sea holds too: on
    // a busy machine one game's clock may run behind another's, so that an item has come into
    // one sea and not yet into the other, or has already drifted out of it.
    o = STEP(owner, "frames 1");
    ASSERT_TRUE(o);
    a = STEP(alice, "frames 1");
    ASSERT_TRUE(a);
    const Json* pick = nullptr;
    for (const Json& f : a->at("floating").at("items").items())
        if (f.at("id").asInt() != 0 && !f.at("inNet").asBool() && !f.at("onHook").asBool() &&
            hasFloating(*o, f.at("id").asInt()) &&
            (!pick || std::hypot(f.at("pos")[0].asNumber(), f.at("pos")[2].asNumber()) <
                          std::hypot(pick->at("pos")[0].asNumber(), pick->at("pos")[2].asNumber())))
            pick = &f;
    ASSERT_TRUE(pick) << a->at("floating").dump();
    const int id = pick->at("id").asInt();
    const std::string kind = pick->at("type").asString();
    const int had = inventoryTotal(*a);
    o = until(owner, [&](const Json& d) { return hasFloating(d, id); });
    ASSERT_TRUE(o);
    a = STEP(alice, "teleport " + num(pick->at("pos")[0].asNumber()) + " 0.5 " +
                        num(pick->at("pos")[2].asNumber()) + "\nframes 30\nteleport 0.6 1 0.6\nframes 30\n");
    ASSERT_TRUE(a);
    EXPECT_FALSE(hasFloating(*a, id));
    // A barrel or a box opens into what it holds.
    EXPECT_GT(inventoryTotal(*a), had) << kind;
    EXPECT_TRUE(until(owner, [&](const Json& d) { return !hasFloating(d, id); }));
    EXPECT_TRUE(until(bob, [&](const Json& d) { return !hasFloating(d, id); }));

    // A guest who leaves says goodbye: the others stop showing that avatar.
    o = until(owner, [](const Json& d) { return shownAvatars(d) == 2; });
    ASSERT_TRUE(o);
    bob.send("", true);
    EXPECT_EQ(bob.wait(60s), std::optional<int>(0)) << bob.describe();
    EXPECT_TRUE(until(owner, [](const Json& d) { return shownAvatars(d) == 1; }));
    EXPECT_TRUE(until(alice, [](const Json& d) { return shownAvatars(d) == 1; }));
    EXPECT_TRUE(lobby.waitForLog(" left (", 10s)) << lobby.logText();

    // A guest who joins after all those changes (and the lobby's debris) gets the world as it
    // stands: the raft, the purifier done, the chest's four planks.
    o = STEP(owner, "frames 1");
    ASSERT_TRUE(o);
    EXPECT_GE(o->at("network").at("svSeq").asInt(), 10);
    GameProcess cleo("cleo", "", at("127.0.0.1", lobby.port(), 4));
    auto c = STEP(cleo, joinRoom("Cleo", "isle"));
    ASSERT_TRUE(c);
    o = STEP(owner, "frames 1");
    ASSERT_TRUE(o);
    EXPECT_EQ(world(*c), world(*o));
    EXPECT_EQ(deviceState(*c, "WaterPurifier"), "Ready");
    EXPECT_EQ(chestCount(*c, "Plank"), 4);

    // The lobby dies mid-game: the games play on, and the owner's map is saved (the game menu
    // saves it as it opens).
    lobby.stop(SIGKILL);
    o = STEP(owner, "seconds 3\npause\nframes 5\nresume\nframes 5");
    a = STEP(alice, "seconds 3");
    c = STEP(cleo, "seconds 3");
    ASSERT_TRUE(o && a && c);
    EXPECT_EQ(o->at("network").at("mode").asString(), "RoomOwner");
    for (const Json* d : {&*o, &*a, &*c})
        EXPECT_TRUE(d->at("map").at("ready").asBool());
    auto bytes = files::readAll(owner.dataDir() + "/isle.sav");
    ASSERT_TRUE(bytes);
    const MapReadResult saved = decodeMap(std::vector<uint8_t>(bytes->begin(), bytes->end()));
    EXPECT_FALSE(saved.stoppedEarly);
    EXPECT_EQ(saved.map.raft.size(), 5u);
    EXPECT_EQ(saved.map.objects.size(), 2u);
    for (GameProcess* g : {&owner, &alice, &cleo}) {
        g->send("", true);
        EXPECT_EQ(g->wait(60s), std::optional<int>(0)) << g->describe();
    }
    std::printf("[ figures ] four players, end to end: %.1f s\n",
                std::chrono::duration<double>(Clock::now() - t0).count());
}

TEST(SharedGameEndToEnd, UnderLossDuplicatesAndReorderingEveryDeviceEndsWithTheSameWorld) {
    const auto t0 = Clock::now();
    LobbyProcess lobby({}, kLobbyClock);
    // The games reach the lobby only through the proxy, on an address of its own.
    const std::string proxyIp = "127.0.0.3";
    std::vector<int> tcpPorts, udpPorts;
    nettest::proxiedPorts(lobby.port(), lobby.firstRoomPort(), tcpPorts, udpPorts);
    nettest::UdpLossProxy proxy(proxyIp, "127.0.0.1", tcpPorts, udpPorts, 20261225);
    GameProcess owner("owner", "", at(proxyIp, lobby.port(), 11));
    GameProcess alice("alice", "", at(proxyIp, lobby.port(), 12));
    GameProcess bob("bob", "", at(proxyIp, lobby.port(), 13));
    ASSERT_TRUE(STEP(owner, createRoom("Owner", "reef")));
    const int aj = alice.send(joinRoom("Alice", "reef"));
    const int bj = bob.send(joinRoom("Bob", "reef"));
    ASSERT_TRUE(alice.result(aj)) << alice.describe();
    ASSERT_TRUE(bob.result(bj)) << bob.describe();

    // All at once, on a bad network: a floor, a purifier started, a chest with planks put in.
    const int os = owner.send(kBuildFloor);
    const int as = alice.send(placeAhead("WaterPurifier", 1.2) + "give SaltWaterMug 1\nhold SaltWaterMug\n" +
                              faceDevice(1.2) + kUse);
    const int bs = bob.send(
        placeAhead("Chest", 0.2) + faceDevice(0.2) +
        "give Plank 10\ntap-label\nframes 2\ntap-item left Plank\nmove-items amount 10\nmove-items to-chest\n"
        "move-items close\nframes 2\n");
    ASSERT_TRUE(owner.result(os)) << owner.describe();
    ASSERT_TRUE(alice.result(as)) << alice.describe();
    ASSERT_TRUE(bob.result(bs)) << bob.describe();
    // A while longer on the bad network, every change resent through the losses.
    for (GameProcess* g : {&owner, &alice, &bob})
        ASSERT_TRUE(g->step("seconds 2")) << g->describe();
    const auto c = proxy.counts();
    EXPECT_GT(c.dropped, 50u);
    EXPECT_GT(c.duplicated, 10u);
    EXPECT_GT(c.delayed, 10u);

    // Healed, they all settle on one world: the floor, the purifier done, the ten planks.
    proxy.heal();
    std::string ref;
    const auto end = Clock::now() + 90s;
    bool same = false;
    std::string seen;
    while (!same && Clock::now() < end) {
        std::vector<std::string> worlds;
        for (GameProcess* g : {&owner, &alice, &bob}) {
            auto d = g->step("frames 10");
            ASSERT_TRUE(d) << g->describe();
            const bool done = deviceState(*d, "WaterPurifier") == "Ready" && chestCount(*d, "Plank") == 10 &&
                              d->at("raft").at("count").asInt() == 5;
            worlds.push_back(done ? world(*d) : "");
        }
        same = !worlds[0].empty() && worlds[0] == worlds[1] && worlds[1] == worlds[2];
        seen = worlds[0] + "\n--\n" + worlds[1] + "\n--\n" + worlds[2];
    }
    EXPECT_TRUE(same) << seen;
    std::printf(
        "[ figures ] under loss: %.1f s; datagrams forwarded %llu, dropped %llu, duplicated %llu, delayed "
        "%llu\n",
        std::chrono::duration<double>(Clock::now() - t0).count(),
        static_cast<unsigned long long>(c.forwarded), static_cast<unsigned long long>(c.dropped),
        static_cast<unsigned long long>(c.duplicated), static_cast<unsigned long long>(c.delayed));
}

}  // namespace
