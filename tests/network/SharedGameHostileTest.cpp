// A shared game with a hostile device in the room: a real driftwood-lobby, a headless owner and
// guests, and a device that sends what no honest game would (the same cell three ways, builds far
// out at sea, a flood of them, a chest as cooker food, damaged maps to upload). The room must keep
// and relay only what an honest game could have done, and the games must stay whole. Also the
// room guests' saves, the log's growth and the lobby going away. Figures go to stdout; run it
// with DW_GAME_BIN and DW_LOBBY_BIN set to Release programs for memory and CPU figures.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <thread>

#include "GameProcess.h"
#include "SharedGameSupport.h"
#include "engine/Paths.h"
#include "formats/map/MapCodec.h"
#include "lobby/LobbyHarness.h"

namespace {

using namespace std::chrono_literals;
using lobbytest::Device;
using lobbytest::LobbyProcess;
using lobbytest::request;
using nettest::GameProcess;
using nettest::joinRoom;
using nettest::kLobbyClock;
using nettest::shownAvatars;
using wire::UpdateRecord;
using wire::UpdateType;
using Clock = std::chrono::steady_clock;

long rssKb(int pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// CPU time of every thread of a process so far, to the nanosecond.
double cpuSeconds(int pid) {
    double ns = 0;
    std::error_code ec;
    for (const auto& t : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream f(t.path() / "schedstat");
        double run = 0;
        if (f >> run) ns += run;
    }
    return ns / 1e9;
}

std::string element(const std::string& type, int rot) {
    return type + " r" + std::to_string(rot);
}

// What stands in one cell, in a fixed order.
std::string cellOf(const std::vector<MapElement>& raft, int x, int y, int z) {
    std::vector<std::string> s;
    for (const MapElement& e : raft)
        if (e.x == x && e.y == y && e.z == z)
            s.push_back(element(std::string(buildableTypeName(e.type)), e.rot));
    std::sort(s.begin(), s.end());
    std::string out;
    for (const auto& e : s)
        out += (out.empty() ? "" : ", ") + e;
    return "{" + out + "}";
}
std::string cellOf(const Json& d, int x, int y, int z) {
    std::vector<MapElement> raft;
    for (const Json& e : d.at("raft").at("elements").items())
        raft.push_back({*buildableTypeFromName(e.at("type").asString()), e.at("x").asInt(), e.at("y").asInt(),
                        e.at("z").asInt(), e.at("rot").asInt()});
    return cellOf(raft, x, y, z);
}

// The room's copy of the world, as a guest downloads it.
std::vector<uint8_t> roomCopy(LobbyProcess& l, const std::string& room) {
    const wire::LobbyReply j = request(l.port(), wire::encodeJoinRoom(room, "pw"));
    if (j.code != wire::kCodeRoomJoined) return {};
    return request(j.roomPortTCP, wire::encodeDownloadMap("pw")).mapFile;
}

// Keeps the device talking (as a game does, ten times a second) for `d`, or until its own changes
// are all acknowledged when `untilAcked`.
void talk(Device& dev, std::chrono::milliseconds d, bool untilAcked = false) {
    const auto end = Clock::now() + d;
    while (Clock::now() < end) {
        dev.send();
        dev.receive(30ms);
        if (untilAcked && dev.unsent.empty()) return;
    }
}

// Runs short steps of `game` (the device talking meanwhile) until `ok` holds; the last dump.
template <class F>
std::optional<Json> until(GameProcess& game, Device* dev, F ok, std::chrono::seconds timeout = 30s) {
    const auto end = Clock::now() + timeout;
    std::optional<Json> last;
    while (Clock::now() < end) {
        const int n = game.send("frames 6");
        do {
            if (dev) talk(*dev, 60ms);
        } while (!std::filesystem::exists(game.file("step" + std::to_string(n) + ".json")) &&
                 game.running() && Clock::now() < end);
        last = game.result(n);
        if (!last || ok(*last)) return last;
    }
    return last;
}

size_t fileSize(const std::string& path) {
    std::error_code ec;
    const auto n = std::filesystem::file_size(path, ec);
    return ec ? 0 : static_cast<size_t>(n);
}

std::vector<std::string> savesIn(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (const std::string f = e.path().filename().string(); f.ends_with(".sav")) out.push_back(f);
    return out;
}

}  // namespace

TEST(SharedGameHostile, TheRoomKeepsOnlyWhatAnHonestGameCouldDoAndTheGamesStayWhole) {
    // One address opens every room of this test, more than the lobby lets a stranger hold.
    LobbyProcess lobby({"--max-rooms-per-address", "32"}, kLobbyClock);
    GameProcess owner("owner", "", nettest::at("127.0.0.1", lobby.port(), 21));
    ASSERT_TRUE(owner.step(nettest::createRoom("Owner", "isle"))) << owner.describe();
    const wire::LobbyReply join = request(lobby.port(), wire::encodeJoinRoom("isle", "pw"));
    ASSERT_EQ(join.code, wire::kCodeRoomJoined);
    ASSERT_EQ(request(join.roomPortTCP, wire::encodeDownloadMap("pw")).code, wire::kCodeMapData);
    Device evil(join.roomPortUDP);
    talk(evil, 500ms);
    ASSERT_GE(evil.slot, 0);

    // One cell of the start raft, three ways: a wall turned 0, one turned 1, and a catcher where a
    // floor lies. Then the first wall taken away again.
    for (auto [k, rot] :
         {std::pair{BuildableType::Wall, 0}, {BuildableType::Wall, 1}, {BuildableType::Floor_Catcher, 0}})
        evil.queue(lobbytest::elementRecord(UpdateType::BuildNew, k, 1, 0, 1, rot));
    talk(evil, 3s, true);
    talk(evil, 500ms);
    auto o = until(
        owner, &evil, [](const Json& d) { return d.at("raft").at("count").asInt() >= 6; }, 5s);
    ASSERT_TRUE(o) << owner.describe();
    MapReadResult room = decodeMap(roomCopy(lobby, "isle"));
    GameProcess cleo("cleo", "", nettest::at("127.0.0.1", lobby.port(), 22));
    const int cj = cleo.send(joinRoom("Cleo", "isle"));
    while (!std::filesystem::exists(cleo.file("step" + std::to_string(cj) + ".json")) && cleo.running())
        talk(evil, 100ms);
    auto c = cleo.result(cj);
    ASSERT_TRUE(c) << cleo.describe();
    const std::string gameCell = cellOf(*o, 1, 0, 1), roomCell = cellOf(room.map.raft, 1, 0, 1),
                      joinerCell = cellOf(*c, 1, 0, 1);
    std::printf("[ figures ] one cell three ways: the game holds %s, the room %s, a late joiner %s\n",
                gameCell.c_str(), roomCell.c_str(), joinerCell.c_str());
    EXPECT_EQ(gameCell, "{Floor r0, Wall r0, Wall r1}");
    EXPECT_EQ(roomCell, gameCell);
    EXPECT_EQ(joinerCell, gameCell);
    evil.queue(lobbytest::elementRecord(UpdateType::BuildRem, BuildableType::Wall, 1, 0, 1, 0));
    talk(evil, 3s, true);
    o = until(
        owner, &evil, [](const Json& d) { return d.at("raft").at("count").asInt() <= 6; }, 5s);
    ASSERT_TRUE(o);
    room = decodeMap(roomCopy(lobby, "isle"));
    std::printf("[ figures ] the wall turned 0 taken away: the game holds %s, the room %s\n",
                cellOf(*o, 1, 0, 1).c_str(), cellOf(room.map.raft, 1, 0, 1).c_str());
    EXPECT_EQ(cellOf(*o, 1, 0, 1), "{Floor r0, Wall r1}");
    EXPECT_EQ(cellOf(room.map.raft, 1, 0, 1), "{Floor r0, Wall r1}");

    // Floors at the far ends of the grid, and a cooker given a chest to cook.
    evil.queue(lobbytest::elementRecord(UpdateType::BuildNew, BuildableType::Floor, 32767, 0, 32767, 0));
    evil.queue(lobbytest::elementRecord(UpdateType::BuildNew, BuildableType::Floor, -32768, 0, -32768, 0));
    UpdateRecord cooker;
    cooker.ut = UpdateType::ObjectNew;
    cooker.itemType = static_cast<uint8_t>(ItemType::Cooker);
    cooker.pos = {0.5f, 0.15f, 0.5f};
    cooker.rot = {0, 0, 0, 1};
    evil.queue(cooker);
    UpdateRecord cook;
    cook.ut = UpdateType::CookerStart;
    cook.itemType = static_cast<uint8_t>(ItemType::Chest);
    cook.pos = cooker.pos;
    evil.queue(cook);
    talk(evil, 3s, true);
    o = until(
        owner, &evil, [](const Json& d) { return d.at("objects").size() > 0; }, 4s);
    ASSERT_TRUE(o);
    room = decodeMap(roomCopy(lobby, "isle"));
    const Json& bounds = o->at("raft").at("bounds");
    int farInRoom = 0;
    for (const MapElement& e : room.map.raft)
        farInRoom += std::abs(e.x) > 1000 || std::abs(e.z) > 1000;
    std::string ownerCooker = "none", roomCooker = "none";
    for (const Json& obj : o->at("objects").items())
        if (obj.at("kind").asString() == "Cooker")
            ownerCooker = obj.at("state").asString() + " cooking " + obj.at("cookingType").asString();
    for (const MapObject& obj : room.map.objects)
        if (obj.kind == ItemType::Cooker)
            roomCooker = "state " + std::to_string(obj.cooker.state) + " cooking " +
                         std::string(itemTypeName(obj.cooker.cookingType));
    std::printf("[ figures ] far floors: the owner's raft bounds %s, far elements in the room's copy %d\n",
                bounds.dump().c_str(), farInRoom);
    std::printf("[ figures ] a chest as cooker food: the owner's cooker %s, the room's %s\n",
                ownerCooker.c_str(), roomCooker.c_str());
    EXPECT_LE(std::abs(bounds.at("minX").asInt()) + std::abs(bounds.at("maxX").asInt()), 4);
    EXPECT_EQ(farInRoom, 0);
    EXPECT_EQ(ownerCooker, "Empty cooking None");
    EXPECT_EQ(roomCooker, "state 0 cooking None");

    // A flood of far builds, ten thousand at a time: what each ten thousand costs the room.
    constexpr int kChunk = 10000, kChunks = 5;
    const long roomRss0 = rssKb(lobby.pid()), ownerRss0 = rssKb(owner.pid());
    const int raftBefore = o->at("raft").at("count").asInt();
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> far(1000, 32000);
    std::string cpuPerChunk;
    const auto floodStart = Clock::now();
    for (int chunk = 0; chunk < kChunks; ++chunk) {
        const double cpu0 = cpuSeconds(lobby.pid());
        for (int sent = 0; sent < kChunk;) {
            for (int k = 0; k < 120 && sent < kChunk; ++k, ++sent)
                evil.queue(lobbytest::elementRecord(UpdateType::BuildNew, BuildableType::Floor,
                                                    far(rng) * (rng() % 2 ? 1 : -1), 0,
                                                    far(rng) * (rng() % 2 ? 1 : -1), 0));
            talk(evil, 5s, true);
        }
        char b[64];
        std::snprintf(b, sizeof b, "%s%.3f s (room at %ld KB)", chunk ? ", " : "",
                      cpuSeconds(lobby.pid()) - cpu0, rssKb(lobby.pid()));
        cpuPerChunk += b;
    }
    const double floodSeconds = std::chrono::duration<double>(Clock::now() - floodStart).count();
    // Whatever the room relays reaches the owner: wait until its raft stops growing.
    int lastCount = -1;
    const auto settleEnd = Clock::now() + 90s;
    while (Clock::now() < settleEnd) {
        o = until(owner, &evil, [](const Json&) { return true; });
        ASSERT_TRUE(o) << owner.describe();
        const int count = o->at("raft").at("count").asInt();
        if (count == lastCount) break;
        lastCount = count;
        talk(evil, 1500ms);
    }
    const std::vector<uint8_t> copy = roomCopy(lobby, "isle");
    const long roomRss1 = rssKb(lobby.pid()), ownerRss1 = rssKb(owner.pid());
    std::printf(
        "[ figures ] %d far builds in %.1f s: room CPU per 10,000 %s; room memory %ld -> %ld KB, owner "
        "memory %ld -> %ld KB, owner's raft %d -> %d elements, room's copy %zu bytes\n",
        kChunk * kChunks, floodSeconds, cpuPerChunk.c_str(), roomRss0, roomRss1, ownerRss0, ownerRss1,
        raftBefore, o->at("raft").at("count").asInt(), copy.size());
    EXPECT_EQ(o->at("raft").at("count").asInt(), raftBefore);
    EXPECT_EQ(decodeMap(copy).map.raft.size(), static_cast<size_t>(raftBefore));
    EXPECT_FALSE(checkMapFile(copy).damaged()) << checkMapFile(copy).damage;
    EXPECT_TRUE(lobby.waitForLog("refused BuildNew")) << lobby.logText();

    // Maps no game writes, uploaded to rooms of their own.
    struct Bad {
        const char* what;
        std::function<void(MapData&)> spoil;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Bad bad[] = {
        {"50 chests at NaN with 2,147,483,647 planks each",
         [&](MapData& m) {
             for (int i = 0; i < 50; ++i) {
                 MapObject chest;
                 chest.kind = ItemType::Chest;
                 chest.pos = {nan, nan, nan};
                 chest.chest = {{ItemType::Plank, std::numeric_limits<int32_t>::max()}};
                 m.objects.push_back(chest);
             }
         }},
        {"a table at 1e30", [](MapData& m) { m.objects.back().pos.x = 1e30f; }},
        {"element type 200",
         [](MapData& m) {
             m.raft.push_back({static_cast<BuildableType>(200), 2, 0, 0, 0});
         }},
        {"item 999 in the inventory",
         [](MapData& m) {
             m.inventory.push_back({static_cast<ItemType>(999), 1});
         }},
        {"2,147,483,647 planks in a chest and the inventory",
         [](MapData& m) {
             m.inventory.push_back({ItemType::Plank, std::numeric_limits<int32_t>::max()});
             m.objects[0].chest = {{ItemType::Plank, std::numeric_limits<int32_t>::max()}};
         }},
    };
    int n = 0;
    for (const Bad& b : bad) {
        MapData m = lobbytest::sampleMap();
        b.spoil(m);
        const std::string name = "bad" + std::to_string(n++);
        const wire::LobbyReply cr = request(lobby.port(), wire::encodeCreateRoom(name, "pw"));
        ASSERT_EQ(cr.code, wire::kCodeRoomCreated);
        talk(evil, 50ms);
        const uint32_t code = request(cr.roomPortTCP, wire::encodeUploadMap(encodeMap(m))).code;
        std::string what = code == wire::kCodeMapUploaded ? "accepted" : "refused";
        if (code == wire::kCodeMapUploaded) {
            const MapFileCheck check = checkMapFile(roomCopy(lobby, name));
            what += check.damaged() ? ", its copy fails the map check (" + check.damage + ")"
                                    : ", its copy passes the map check";
        }
        std::printf("[ figures ] upload of a map with %s: %s\n", b.what, what.c_str());
        EXPECT_NE(code, wire::kCodeMapUploaded) << b.what;
    }
    EXPECT_TRUE(lobby.waitForLog("map upload refused")) << lobby.logText();
    {
        std::istringstream lines(lobby.logText());
        for (std::string line; std::getline(lines, line);)
            if (line.find("refused") != std::string::npos)
                std::printf("[ figures ] lobby: %s\n", line.c_str());
    }

    // A guest pauses the app, opens and closes the game menu: nothing of the owner's map is saved.
    GameProcess alice("alice", "", nettest::at("127.0.0.1", lobby.port(), 23));
    const int aj =
        alice.send(joinRoom("Alice", "isle") +
                   "app-pause on\nframes 2\napp-pause off\nframes 2\npause\nframes 2\nresume\nframes 2\n");
    while (!std::filesystem::exists(alice.file("step" + std::to_string(aj) + ".json")) && alice.running())
        talk(evil, 100ms);
    ASSERT_TRUE(alice.result(aj)) << alice.describe();
    const auto aliceSaves = savesIn(alice.dataDir()), cleoSaves = savesIn(cleo.dataDir());
    std::printf("[ figures ] maps saved by the guests: %zu (alice), %zu (cleo)\n", aliceSaves.size(),
                cleoSaves.size());
    EXPECT_TRUE(aliceSaves.empty());
    EXPECT_TRUE(cleoSaves.empty());

    // Three players walk about for a while: how fast their logs grow.
    evil.goodbye();
    GameProcess* players[] = {&owner, &alice, &cleo};
    size_t log0[3];
    for (int i = 0; i < 3; ++i)
        log0[i] = fileSize(players[i]->dataDir() + "/driftwood.log");
    constexpr double kWalk = 20;
    std::vector<int> steps;
    for (GameProcess* g : players)
        steps.push_back(g->send("move 0.3 1\nseconds 5\nmove -0.3 -1\nseconds 5\nmove 0 0\nseconds " +
                                std::to_string(kWalk - 10)));
    for (int i = 0; i < 3; ++i) {
        auto d = players[i]->result(steps[static_cast<size_t>(i)]);
        ASSERT_TRUE(d) << players[i]->describe();
        // Each of them plays with the other two.
        EXPECT_EQ(shownAvatars(*d), 2) << players[i]->name();
    }
    for (int i = 0; i < 3; ++i) {
        const double perMinute =
            static_cast<double>(fileSize(players[i]->dataDir() + "/driftwood.log") - log0[i]) * 60 / kWalk;
        std::printf("[ figures ] log growth of %s in a three-player game: %.0f bytes a minute\n",
                    players[i]->name().c_str(), perMinute);
        EXPECT_LT(perMinute, 1024) << players[i]->name();
    }

    // The lobby goes away: after ten quiet seconds every game says so and leaves the shared game.
    lobby.stop(SIGKILL);
    steps.clear();
    for (GameProcess* g : players)
        steps.push_back(g->send("seconds 11\nframes 2"));
    for (int i = 0; i < 3; ++i) {
        auto d = players[i]->result(steps[static_cast<size_t>(i)]);
        ASSERT_TRUE(d) << players[i]->describe();
        const int shown = shownAvatars(*d);
        const Json& note = d->at("ui").at("notification");
        std::printf(
            "[ figures ] 11 s after the lobby went, %s: mode %s, map ready %s, avatars shown %d, "
            "notice %s\n",
            players[i]->name().c_str(), d->at("network").at("mode").asString().c_str(),
            d->at("map").at("ready").dump().c_str(), shown, note.dump().c_str());
        EXPECT_EQ(d->at("network").at("mode").asString(), "None");
        EXPECT_EQ(shown, 0);
        EXPECT_FALSE(note.isNull());
        EXPECT_EQ(d->at("map").at("ready").asBool(), i == 0) << players[i]->name();
    }
    // The owner goes on alone on its own map, and it is saved.
    ASSERT_TRUE(owner.step("give Plank 3\npause\nframes 2\nresume\nframes 2"));
    const MapReadResult saved = decodeMap([&] {
        auto b = files::readAll(owner.dataDir() + "/isle.sav");
        return b ? std::vector<uint8_t>(b->begin(), b->end()) : std::vector<uint8_t>{};
    }());
    EXPECT_FALSE(saved.stoppedEarly);
    EXPECT_TRUE(savesIn(alice.dataDir()).empty());
    EXPECT_TRUE(savesIn(cleo.dataDir()).empty());
}
