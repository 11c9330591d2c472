// Random play in one room: three games (a real lobby, headless games of their own, a fifth of
// their datagrams lost on the way) build, take away, place devices and furniture, use them, move
// chest contents and pick up debris, all at once, while a hostile device sends what no game
// would. Afterwards every game, the room and a late joiner hold the same raft, objects and chests,
// and the room's copy passes the map check. DW_PROPERTY_SEED replays a run; the seed is in every
// failure message.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>
#include <sstream>

#include "GameProcess.h"
#include "SharedGameSupport.h"
#include "UdpLossProxy.h"
#include "engine/Paths.h"
#include "formats/map/MapCodec.h"
#include "lobby/LobbyHarness.h"

namespace {

using namespace std::chrono_literals;
using lobbytest::Device;
using lobbytest::LobbyProcess;
using lobbytest::request;
using nettest::at;
using nettest::GameProcess;
using nettest::joinRoom;
using nettest::kLobbyClock;
using nettest::world;
using wire::UpdateRecord;
using wire::UpdateType;
using Clock = std::chrono::steady_clock;

// Each of the three games gets 25 turns of up to 6 actions, so a run asks for at most 3 * 25 * 6 =
// 450 player actions.
constexpr int kRounds = 25;
constexpr int kActionsPerRound = 6;

// A number for a script line, to the hundredth.
std::string num(double v) {
    // Positions go through this on their way from a dump into a script, so 1.2345 becomes 1.23 and
    // a device may be addressed up to 0.005 off on each axis.
    return nettest::num(std::round(v * 100) / 100);
}

// A player's random turn, from what its game showed last: building near the start raft, taking
// elements away, putting devices and furniture down, using them, chest moves, debris picked up.
std::string randomActions(std::mt19937& rng, const Json& d) {
    // Gives 0 to n - 1. n must be at least 1, because the distribution is undefined for an empty
    // range; hence the checks for empty lists before a list's size is passed in.
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    // Twelve entries, to match pick(12) below. Floor stands three times, so a quarter of the
    // builds widen the raft and leave more room for devices.
    const char* kinds[] = {"Floor", "Floor",  "Floor",  "Wall",   "WallWithWindow",   "WallBalustrade",
                           "Door",  "Pillar", "Stairs", "Ladder", "PillarHorizontal", "Floor_Catcher"};
    const char* devices[] = {"WaterPurifier", "Cooker", "SeedPot", "PalmBox", "Chest", "Table"};
    // These lists are a snapshot from before the turn and don't change as the script grows: a
    // later action may aim at something an earlier one, or another player, has already removed.
    const auto& raft = d.at("raft").at("elements").items();
    const auto& objects = d.at("objects").items();
    const auto& floating = d.at("floating").at("items").items();
    std::string s;
    for (int k = 0; k < kActionsPerRound; ++k) {
        // Shares out of 100: build 45, destroy 4, place 13, use 26, pick up 12. A branch whose
        // list is empty passes its roll on to the next that fits: with no raft a roll of 46 uses
        // an object, and with no objects a roll of 70 picks up debris.
        const int roll = pick(100);
        if (roll < 45) {
            // Mostly beside or on what stands already, where the rules let a player build.
            int x = pick(8) - 3, y = pick(5) == 0 ? 1 : 0, z = pick(8) - 3;
            // Three times in four the free choice above (x and z from -3 to 4) gives way to a
            // standing element's cell or one of its four neighbours. From an element at x 2, z 1
            // the offset {-1, 0} gives x 1, z 1.
            if (!raft.empty() && pick(4) != 0) {
                const Json& e = raft[static_cast<size_t>(pick(static_cast<int>(raft.size())))];
                const int off[5][2] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
                const int* o = off[pick(5)];
                x = e.at("x").asInt() + o[0];
                // One time in eight the build goes a level above the chosen element, so the raft
                // also grows upwards.
                y = e.at("y").asInt() + (pick(8) == 0 ? 1 : 0);
                z = e.at("z").asInt() + o[1];
            }
            s += "mp-act build " + std::string(kinds[pick(12)]) + " " + std::to_string(x) + " " +
                 std::to_string(y) + " " + std::to_string(z) + " " + std::to_string(pick(4)) + "\n";
        } else if (roll < 49 && !raft.empty()) {
            const Json& e = raft[static_cast<size_t>(pick(static_cast<int>(raft.size())))];
            s += "mp-act destroy " + e.at("type").asString() + " " + e.at("x").dump() + " " +
                 e.at("y").dump() + " " + e.at("z").dump() + " " + e.at("rot").dump() + "\n";
        } else if (roll < 62 && !raft.empty()) {
            const Json& e = raft[static_cast<size_t>(pick(static_cast<int>(raft.size())))];
            // Devices go on plain floors. Any other element ends this action without a line, and
            // without the frames below, so a turn can hold fewer than six actions.
            if (e.at("type").asString() != "Floor") continue;
            // Offsets run from -0.2 to 0.2 in steps of 0.1, which keeps the device near the middle
            // of its cell. The height is two units per level plus 0.15, so level 1 gives 2.15.
            const double dx = pick(5) * 0.1 - 0.2, dz = pick(5) * 0.1 - 0.2;
            s += "mp-act place " + std::string(devices[pick(6)]) + " " + num(e.at("x").asInt() + dx) + " " +
                 num(e.at("y").asInt() * 2 + 0.15) + " " + num(e.at("z").asInt() + dz) + " " +
                 std::to_string(pick(360)) + "\n";
        } else if (roll < 88 && !objects.empty()) {
            const Json& o = objects[static_cast<size_t>(pick(static_cast<int>(objects.size())))];
            const Json& p = o.at("pos");
            // Carries its own leading space and closing newline, so each command below is complete
            // once this is appended.
            const std::string where =
                " " + num(p[0].asNumber()) + " " + num(p[1].asNumber()) + " " + num(p[2].asNumber()) + "\n";
            const std::string kind = o.at("kind").asString();
            // One coin decides between the two things a player can do with each kind. For a chest
            // it also sets the amount: 1 to 60 taken out, or 1 to 150 put in. A kind not named
            // below, such as Table, adds no command.
            const bool tap = pick(2) == 0;
            if (kind == "WaterPurifier")
                s += tap ? "mp-act tap" + where : "mp-act use SaltWaterMug" + where;
            else if (kind == "Cooker")
                s += tap ? "mp-act tap" + where
                         : "mp-act use " + std::string(pick(2) ? "CodFish" : "Potato") + where;
            else if (kind == "SeedPot")
                s += tap ? "mp-act tap" + where : "mp-act use Potato" + where;
            else if (kind == "PalmBox")
                s += tap ? "mp-act chop" + where : "mp-act use Seeds" + where;
            else if (kind == "Chest")
                s += std::string(tap ? "mp-act chest-take " : "mp-act chest-add ") +
                     (pick(2) ? "Plank " : "Rope ") + std::to_string(1 + pick(tap ? 60 : 150)) + where;
        } else if (!floating.empty()) {
            // The id comes from this game's own last dump. Two games may well ask for the same
            // item in one round, a race the room has to settle.
            s += "mp-act pickup " +
                 floating[static_cast<size_t>(pick(static_cast<int>(floating.size())))].at("id").dump() +
                 "\n";
        }
        // Lets the game run between two actions, so they fall in different frames and mix with
        // what arrives from the others.
        s += "frames 3\n";
    }
    return s;
}

// What a hostile device sends now and then: changes no honest game makes, and some it could.
UpdateRecord hostileRecord(std::mt19937& rng, const MapData& room) {
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    UpdateRecord r;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Points into the caller's map, or is null while the room holds no objects; the position below
    // then falls back to a fixed spot.
    const MapObject* obj =
        room.objects.empty()
            ? nullptr
            : &room.objects[static_cast<size_t>(pick(static_cast<int>(room.objects.size())))];
    const wire::WVec3 objPos =
        obj ? wire::WVec3{obj->pos.x, obj->pos.y, obj->pos.z} : wire::WVec3{0.5f, 0.15f, 0.5f};
    // Cases 0 to 9 come up once in twenty each. The other ten rolls take the default, so about
    // half of all records are far floors.
    switch (pick(20)) {
        case 0:
            r.ut = UpdateType::BuildNew;
            r.buildType = static_cast<uint8_t>(1 + pick(10));
            // From -30000 to 29999, which still fits the 16-bit field, so the record carries the
            // far cell as drawn and not a wrapped one.
            r.x = static_cast<int16_t>(pick(60000) - 30000);
            r.z = static_cast<int16_t>(pick(60000) - 30000);
            break;
        case 1:
            r.ut = UpdateType::BuildNew;
            // Types 11 to 210, which don't overlap the 1 to 10 of the case above and fit in a
            // byte. Here x stays within 0 to 3: the type is what is odd, not the distance.
            r.buildType = static_cast<uint8_t>(11 + pick(200));
            r.x = static_cast<int16_t>(pick(4));
            break;
        case 2:
            r.ut = UpdateType::ObjectNew;
            r.itemType = static_cast<uint8_t>(ItemType::Chest);
            // NaN compares false with every number, so a test such as x < min || x > max would let
            // it through.
            r.pos = {nan, 0, 0};
            r.rot = {0, 0, 0, 1};
            break;
        case 3:
            r.ut = UpdateType::ObjectNew;
            r.itemType = static_cast<uint8_t>(ItemType::Table);
            r.pos = {0.5f, 0.15f, -0.5f};
            break;  // no rotation at all
        case 4:
            r.ut = UpdateType::CookerStart;
            // The position is that of a random object, which need not be a cooker, so the kind of
            // object and the food can both be wrong.
            r.itemType = static_cast<uint8_t>(ItemType::Chest);
            r.pos = objPos;
            break;
        case 5:
            r.ut = UpdateType::TryToAddItems;
            r.itemType = static_cast<uint8_t>(ItemType::Plank);
            // Added to a 32-bit count that already holds even one plank, this would overflow.
            r.count = std::numeric_limits<int32_t>::max();
            r.pos = objPos;
            break;
        case 6:
            r.ut = UpdateType::TryToTakeItems;
            r.itemType = static_cast<uint8_t>(pick(2) ? 250 : 1);
            // Subtracted unchecked, a negative count would add items: 10 - (-5) is 15. The other
            // value asks for far more than the players' adds of at most 150 put in at a time.
            r.count = pick(2) ? -5 : 100000;
            r.pos = objPos;
            break;
        case 7:
            r.ut = UpdateType::ItemTaken;
            r.spawnId = pick(1000000);
            break;
        case 8:
            r.ut = UpdateType::PlantsTakenFromSeedBox;
            r.flags = 0xFF;
            r.pos = objPos;
            break;
        case 9:
            // As an honest player could: take an element of the raft away.
            if (!room.raft.empty()) {
                // Type, cell and turn are copied from the room's own map so the record names an
                // element that really stood there. The removal should then show up alike in every
                // game.
                const MapElement& e =
                    room.raft[static_cast<size_t>(pick(static_cast<int>(room.raft.size())))];
                r.ut = UpdateType::BuildRem;
                r.buildType = static_cast<uint8_t>(e.type);
                r.x = static_cast<int16_t>(e.x);
                r.y = static_cast<int16_t>(e.y);
                r.z = static_cast<int16_t>(e.z);
                r.rotIndex = static_cast<uint8_t>(e.rot);
            } else {
                r.ut = UpdateType::ItemTaken;
            }
            break;
        default:
            // A floor far out at sea, the most common flood.
            r.ut = UpdateType::BuildNew;
            r.buildType = static_cast<uint8_t>(BuildableType::Floor);
            r.x = static_cast<int16_t>(100 + pick(30000));
            r.z = static_cast<int16_t>(-pick(30000));
            break;
    }
    return r;
}

// The room's copy, downloaded from an address of its own: no device's first datagram there is
// matched to these downloads.
MapData roomMap(LobbyProcess& l, const std::string& room) {
    const char* kLooker = "127.0.0.4";
    const wire::LobbyReply j = request(l.port(), wire::encodeJoinRoom(room, "pw"), kLooker);
    // A failed join gives an empty map: hostileRecord copes with that, and the final comparison
    // then sees a world without elements.
    if (j.code != wire::kCodeRoomJoined) return {};
    const wire::LobbyReply m = request(j.roomPortTCP, wire::encodeDownloadMap("pw"), kLooker);
    // Checked on each download, so damage shows in the round where it arises and not just at the
    // end. It is a soft check: the map is still decoded and play goes on.
    EXPECT_FALSE(checkMapFile(m.mapFile).damaged()) << checkMapFile(m.mapFile).damage;
    return decodeMap(m.mapFile).map;
}

}  // namespace

// Plays the random rounds under loss, then stops the loss and the hostile device and waits for all
// worlds to agree. The late joiner and the owner's save come last because they are judged against
// that settled world.
TEST(SharedGameProperty, RandomPlayOfThreeGamesAndAHostileDeviceUnderLossEndsInOneWorld) {
    const char* fixed = std::getenv("DW_PROPERTY_SEED");
    // An empty variable counts as unset. Text that doesn't start with a number makes stoul throw,
    // which fails the test.
    const uint32_t seed = fixed && *fixed ? static_cast<uint32_t>(std::stoul(fixed)) : std::random_device{}();
    // Holds until the test body ends, so it also marks failures raised inside roomMap.
    SCOPED_TRACE("DW_PROPERTY_SEED=" + std::to_string(seed));
    std::printf("[ figures ] random play, seed %u\n", seed);
    // One generator feeds the players' turns and the hostile records alike. Adding or dropping a
    // single draw shifts everything after it, and an old seed then plays a different run.
    std::mt19937 rng(seed);
    const auto t0 = Clock::now();

    LobbyProcess lobby({}, kLobbyClock);
    // The proxy has a loopback address of its own, so the games can reach it under the lobby's own
    // port number. The hostile device and roomMap go to the lobby directly and lose nothing to it.
    const std::string proxyIp = "127.0.0.3";
    std::vector<int> tcpPorts, udpPorts;
    nettest::proxiedPorts(lobby.port(), lobby.firstRoomPort(), tcpPorts, udpPorts);
    nettest::UdpLossProxy proxy(proxyIp, "127.0.0.1", tcpPorts, udpPorts, seed);
    GameProcess owner("owner", "", at(proxyIp, lobby.port(), seed + 1));
    GameProcess alice("alice", "", at(proxyIp, lobby.port(), seed + 2));
    GameProcess bob("bob", "", at(proxyIp, lobby.port(), seed + 3));
    // Waits until the owner's map is ready before either guest is told to join, so there is a room
    // to find.
    ASSERT_TRUE(
        owner.step("mp-name Owner\nmp-create prop pw\nwait-until /network/mode RoomOwner 60\n"
                   "wait-until /map/ready true 60\nframes 20\n"))
        << owner.describe();
    // Both joins are sent before either result is awaited, so the two guests enter at the same
    // time.
    const int aj = alice.send(joinRoom("Alice", "prop"));
    const int bj = bob.send(joinRoom("Bob", "prop"));
    std::optional<Json> last[3] = {owner.step("frames 1"), alice.result(aj), bob.result(bj)};
    GameProcess* games[] = {&owner, &alice, &bob};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(last[i]) << games[i]->describe();

    // The hostile device, in the room directly.
    const wire::LobbyReply join = request(lobby.port(), wire::encodeJoinRoom("prop", "pw"));
    ASSERT_EQ(join.code, wire::kCodeRoomJoined);
    // The room matches a device's first datagram to a map download, so the download has to come
    // before the device starts to talk.
    ASSERT_EQ(request(join.roomPortTCP, wire::encodeDownloadMap("pw")).code, wire::kCodeMapData);
    Device evil(join.roomPortUDP);

    for (int round = 0; round < kRounds; ++round) {
        int steps[3];
        // Turns are handed to all three games before any is waited for; that is what makes their
        // changes collide. The half second at the end gives them time to travel.
        for (int i = 0; i < 3; ++i)
            steps[i] = games[i]->send(randomActions(rng, *last[i]) + "seconds 0.5\n");
        // Taken while the games are playing, so the hostile records aim at objects and elements of
        // this very round.
        const MapData room = roomMap(lobby, "prop");
        for (int k = 0; k < 4; ++k)
            evil.queue(hostileRecord(rng, room));
        for (int i = 0; i < 3; ++i) {
            // The dump file marks the end of a game's turn. Checking that the game still runs
            // keeps a crash from looping here forever; the missing result then fails the assertion
            // below.
            while (!std::filesystem::exists(games[i]->file("step" + std::to_string(steps[i]) + ".json")) &&
                   games[i]->running()) {
                // The queued records go out here, and the device keeps talking while the games
                // work. The 30 ms spent receiving also paces the loop.
                evil.send();
                evil.receive(30ms);
            }
            last[i] = games[i]->result(steps[i]);
            ASSERT_TRUE(last[i]) << games[i]->describe();
        }
    }
    // Read before the loss stops, so the figures cover the lossy part of the run alone. The check
    // below makes sure the proxy really did drop datagrams.
    const auto counts = proxy.counts();
    EXPECT_GT(counts.dropped, 50u);

    // Healed, every game settles on the room's world.
    proxy.heal();
    evil.goodbye();
    std::string seen;
    bool same = false;
    const auto end = Clock::now() + 90s;
    // The four worlds are read one after another, so a change still on its way can make them
    // differ for a pass; the loop tries again for up to 90 seconds.
    while (!same && Clock::now() < end) {
        std::vector<std::string> worlds;
        bool settled = true;
        for (GameProcess* g : games) {
            auto d = g->step("frames 10");
            ASSERT_TRUE(d) << g->describe();
            // Equal worlds are not enough: a game with unacknowledged changes may still have
            // something to send that would alter the others.
            settled = settled && d->at("network").at("unacked").asInt() == 0;
            worlds.push_back(world(*d));
        }
        worlds.push_back(world(roomMap(lobby, "prop")));
        same = settled && std::all_of(worlds.begin(), worlds.end(),
                                      [&](const std::string& w) { return w == worlds[0]; });
        // Keeps the latest comparison for the failure message. The indexes follow the order of
        // pushing: the three games, then the room.
        seen = "owner:\n" + worlds[0] + "\n-- alice:\n" + worlds[1] + "\n-- bob:\n" + worlds[2] +
               "\n-- room:\n" + worlds[3];
    }
    ASSERT_TRUE(same) << seen;

    // A late joiner downloads the same world.
    GameProcess cleo("cleo", "", at(proxyIp, lobby.port(), seed + 4));
    auto c = cleo.step(joinRoom("Cleo", "prop"));
    ASSERT_TRUE(c) << cleo.describe();
    // Downloaded again after the joiner came in, and used as the measure for both the joiner and
    // the owner.
    const std::string room = world(roomMap(lobby, "prop"));
    EXPECT_EQ(world(*c), room);
    // Pausing has the owner save its map, so this step must come before the file is read below.
    auto o = owner.step("pause\nframes 2\nresume\nframes 2");
    ASSERT_TRUE(o);
    EXPECT_EQ(world(*o), room);
    // The owner's own save passes the map check too.
    const auto saved = files::readAll(owner.dataDir() + "/prop.sav");
    ASSERT_TRUE(saved);
    EXPECT_FALSE(checkMapFile(std::vector<uint8_t>(saved->begin(), saved->end())).damaged());
    const std::string log = lobby.logText();
    size_t refusals = 0;
    // Steps one character past each match to find the next. The count is just printed, since how
    // many refusals a run brings depends on the seed.
    for (size_t at = log.find(": refused "); at != std::string::npos; at = log.find(": refused ", at + 1))
        ++refusals;
    std::printf(
        "[ figures ] random play: %.1f s; %zu elements, %zu objects; datagrams dropped %llu of %llu; "
        "%zu lines of refusals in the lobby's log\n",
        std::chrono::duration<double>(Clock::now() - t0).count(), o->at("raft").at("elements").size(),
        o->at("objects").size(), static_cast<unsigned long long>(counts.dropped),
        static_cast<unsigned long long>(counts.forwarded + counts.dropped), refusals);
}
