// The shared-game manager in the whole game, against a real driftwood-lobby: the owner's and the
// guest's way into a shared game, what a failure leaves behind, the hooks' guard and the manager
// leaving the scene when shared games are off.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../lobby/LobbyHarness.h"
#include "core/ports/Notices.h"
#include "core/ports/SharedGame.h"
#include "engine/Engine.h"
#include "engine/Paths.h"
#include "formats/map/MapCodec.h"
#include "formats/wire/Datagrams.h"
#include "items/Item.h"
#include "items/ItemSystem.h"
#include "network/ClientTCP.h"
#include "network/NetworkManager.h"
#include "network/NetworkSettings.h"
#include "persistence/MapSystem.h"
#include "screens/UIGamePlayMain.h"
#include "screens/UISharedGameScreens.h"
#include "support/GameFixture.h"
#include "support/LoopbackSocket.h"

namespace {

using Clock = std::chrono::steady_clock;

// The game screen's map loading, reached the way the manager reaches it; the failures counted.
class ScreensBridge : public ISharedGameScreens {
public:
    void loadMapNice(const std::string& name) override {
        if (UIGamePlayMain* s = UIGamePlayMain::Singleton) s->menus.API_LoadMapNice(name);
    }
    void loadMapNice(std::span<const uint8_t> stream) override {
        if (UIGamePlayMain* s = UIGamePlayMain::Singleton) s->menus.API_LoadMapNice(stream);
    }
    void sharedGameFailed() override { ++failures; }
    void sharedGameLost(bool backToMenu) override {
        lost.push_back(backToMenu);
        real.sharedGameLost(backToMenu);
    }
    int failures = 0;
    std::vector<bool> lost;
    UISharedGameScreens real;
};

// A lobby of one connection at a time that answers every request with the same reply: a join's
// ports (its own), or a map.
struct OneReplyLobby : LoopbackSocket {
    explicit OneReplyLobby(std::vector<uint8_t> reply)
        : LoopbackSocket(SOCK_STREAM, 4), reply_(std::move(reply)) {
        thread_ = std::thread([this] {
            while (!stop_) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 20) != 1) continue;
                const int c = ::accept(fd, nullptr, nullptr);
                if (c < 0) continue;
                uint8_t buf[4096];
                pollfd q{c, POLLIN, 0};
                if (::poll(&q, 1, 2000) == 1) (void)::recv(c, buf, sizeof buf, 0);
                (void)::send(c, reply_.data(), reply_.size(), MSG_NOSIGNAL);
                ::close(c);
            }
        });
    }
    ~OneReplyLobby() {
        stop_ = true;
        thread_.join();
    }
    std::vector<uint8_t> reply_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A UDP socket on loopback standing in for a room's relay: it only listens.
struct RelayEar : LoopbackSocket {
    RelayEar() : LoopbackSocket(SOCK_DGRAM | SOCK_NONBLOCK) {}
    struct Heard {
        std::vector<uint8_t> bytes;
        int fromPort;
    };
    std::vector<Heard> drain() {
        std::vector<Heard> out;
        uint8_t buf[2048];
        for (;;) {
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = ::recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n < 0) break;
            out.push_back({std::vector<uint8_t>(buf, buf + n), ntohs(from.sin_port)});
        }
        return out;
    }
};

// Takes connections and never answers.
struct SilentListener : LoopbackSocket {
    SilentListener() : LoopbackSocket(SOCK_STREAM, 4) {}
};

class NetworkManagerTest : public GameFixture {
protected:
    void SetUp() override {
        data_ = std::make_unique<TempDir>();
        startShared(true);
    }
    void TearDown() override {
        stopGame();
        NetworkManager::installScreens(nullptr);
        NetworkSettings::MASTER_PORT = 12345;
        ClientTCP::replyTimeoutSeconds = ClientTCP::kReplyTimeoutSeconds;
    }
    void startShared(bool on, int lobbyPort = 12345) {
        startSharedGame(lobbyPort, on);
        frames(2);
        NetworkManager::installScreens(&screens);
    }
    NetworkManager& nm() { return *NetworkManager::Singleton; }
    // Runs frames until `done` or the wall-clock limit (lobby replies come in wall time).
    bool framesUntil(const std::function<bool()>& done,
                     std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            frames(1);
            if (done()) return true;
            ::usleep(2000);
        }
        return false;
    }
    // The log file of the game that ran last.
    std::string readLog() {
        std::ifstream in(data_->file("driftwood.log"));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool requestsDone() { return !nm().tcp_join && !nm().tcp_send && !nm().tcp_getMap; }
    // A room of the lobby's, created as the multiplayer screens create one.
    TCPRequestCreateRoom& createRoom(const std::string& name, const std::string& pass) {
        create_ = std::make_unique<TCPRequestCreateRoom>();
        create_->name = name;
        create_->pass = pass;
        const auto end = Clock::now() + std::chrono::seconds(10);
        while (create_->state == RoomRequestState::Pending && Clock::now() < end) {
            create_->updateTCP();
            ::usleep(2000);
        }
        EXPECT_EQ(create_->state, RoomRequestState::Ready);
        NetworkManager::RememberPorts(create_->roomPortTCP, create_->roomPortUDP);
        return *create_;
    }

    ScreensBridge screens;
    std::unique_ptr<TCPRequestCreateRoom> create_;
};

TEST_F(NetworkManagerTest, WithSharedGamesOffTheManagerLeavesTheSceneAndEveryHookIsSilent) {
    startShared(false);
    EXPECT_EQ(NetworkManager::Singleton, nullptr);
    EXPECT_TRUE(scene().findObjectsOfType<NetworkManager>().empty());
    ISharedGame& hooks = ports::sharedGame();
    EXPECT_FALSE(hooks.isMultiplayerGameActive());
    EXPECT_TRUE(hooks.isAutoSaveEnabled());
    eng().log.clearRecent();
    hooks.onLocalPlayerBuild(BuildableType::Floor, 1, 0, 1, 0);
    hooks.onChangedActiveItem(ItemType::Plank);
    frames(3);
    EXPECT_TRUE(eng().log.recent().empty()) << eng().log.recentVector().front();
    stopGame();
    EXPECT_EQ(readLog().find("NetworkManager"), std::string::npos);

    // The options' preference keeps it on without the command line.
    startShared(false);
    eng().prefs.setInt(NetworkManager::kPrefEnabled, 1);
    startShared(false);
    ASSERT_NE(NetworkManager::Singleton, nullptr);
    EXPECT_EQ(&ports::sharedGame(), static_cast<ISharedGame*>(NetworkManager::Singleton));
}

TEST_F(NetworkManagerTest, HooksSpeakOnlyInASharedGameAndSayWhenItsConnectionIsMissing) {
    ASSERT_NE(NetworkManager::Singleton, nullptr);
    ISharedGame& hooks = ports::sharedGame();
    ASSERT_EQ(&hooks, static_cast<ISharedGame*>(&nm()));
    eng().log.clearRecent();
    hooks.onLocalPlayerBuild(BuildableType::Floor, 1, 0, 1, 0);
    hooks.onActiveBuildableChange(BuildableType::Wall);
    EXPECT_TRUE(eng().log.recent().empty());
    EXPECT_FALSE(hooks.isMultiplayerGameActive());
    EXPECT_FALSE(hooks.hasNetworkActivity());

    nm().mode = NetworkMode::RoomOwner;
    hooks.onLocalPlayerBuild(BuildableType::Floor, 1, 0, 1, 0);
    hooks.onChangedActiveItem(ItemType::Plank);
    EXPECT_EQ(eng().log.recentVector(),
              (std::vector<std::string>{"onLocalPlayerBuild: udp connection does not exist!",
                                        "onChangedActiveItem: udp connection does not exist!"}));
    EXPECT_TRUE(hooks.isMultiplayerGameActive());
    EXPECT_TRUE(hooks.hasNetworkActivity());

    RelayEar relay;
    NetworkManager::RememberPorts(-1, relay.port);
    nm().startNetworkedGame();
    eng().log.clearRecent();
    hooks.onLocalPlayerBuild(BuildableType::Floor, 1, 0, 1, 2);
    hooks.onChangedActiveItem(ItemType::Plank);
    ASSERT_EQ(nm().udpGame->unsentUpdates.size(), 1u);
    EXPECT_EQ(nm().udpGame->unsentUpdates[0].ut, wire::UpdateType::BuildNew);
    EXPECT_EQ(nm().udpGame->unsentUpdates[0].rotIndex, 2);
    EXPECT_TRUE(logged("UDP Game: item Plank"));

    // Only a guest leaves the owner's map unsaved.
    for (auto [m, autoSave] : {std::pair{NetworkMode::None, true}, std::pair{NetworkMode::RoomOwner, true},
                               std::pair{NetworkMode::RoomGuest, false}}) {
        nm().mode = m;
        EXPECT_EQ(hooks.isAutoSaveEnabled(), autoSave) << static_cast<int>(m);
    }
}

TEST_F(NetworkManagerTest, AStartedGameSaysGoodbyeBeforeTheNextConnectionAndWhenTheGameEnds) {
    RelayEar relay;
    NetworkManager::RememberPorts(-1, relay.port);
    nm().mode = NetworkMode::RoomOwner;
    nm().startNetworkedGame();
    std::vector<RelayEar::Heard> heard;
    ASSERT_TRUE(framesUntil([&] {
        for (auto& h : relay.drain())
            heard.push_back(h);
        return !heard.empty();
    }));
    const int first = heard[0].fromPort;
    nm().startNetworkedGame();
    ASSERT_TRUE(framesUntil([&] {
        for (auto& h : relay.drain())
            heard.push_back(h);
        return heard.back().fromPort != first;
    }));
    const std::vector<uint8_t> bye = wire::encodeGoodbye();
    size_t goodbye = heard.size();
    for (size_t i = 0; i < heard.size(); ++i)
        if (heard[i].bytes == bye) goodbye = std::min(goodbye, i);
    ASSERT_LT(goodbye, heard.size());
    EXPECT_EQ(heard[goodbye].fromPort, first);
    for (size_t i = 0; i < goodbye; ++i)
        EXPECT_EQ(heard[i].fromPort, first);
    for (size_t i = goodbye + 1; i < heard.size(); ++i)
        EXPECT_NE(heard[i].fromPort, first);

    // Quitting: the second connection says goodbye too.
    const int second = heard.back().fromPort;
    relay.drain();
    stopGame();
    const auto last = relay.drain();
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(last.back().bytes, bye);
    EXPECT_EQ(last.back().fromPort, second);
    EXPECT_NE(readLog().find("NetworkManager: Quitting"), std::string::npos);
}

TEST_F(NetworkManagerTest, AnOwnersNewMapIsNumberedUploadedAndPlayedAsTheRoomsOwner) {
    lobbytest::LobbyProcess lobby;
    NetworkSettings::MASTER_PORT = lobby.port();
    for (const char* taken : {"raft", "raft0", "raft1"})
        ASSERT_TRUE(MapSystem::Singleton->API_CreateMap(taken));
    frames(2);
    TCPRequestCreateRoom& room = createRoom("raft", "pw");
    eng().log.clearRecent();

    // Every notice on its way to the game screen's one box (the new map's own tip follows ours).
    struct Recorder : INotices {
        INotices* screen = &ports::notices();
        std::vector<std::string> shown;
        void showNotification(const std::string& t) override {
            shown.push_back(t);
            screen->showNotification(t);
        }
    } notices;
    ports::installNotices(&notices);
    nm().startUploadingMap("", "raft", room.roomPortTCP);
    ports::installNotices(notices.screen);
    EXPECT_FALSE(nm().bStartingMapUpload);
    EXPECT_TRUE(nm().hasNetworkActivity());
    EXPECT_EQ(nm().mapToLoad, "raft2");
    EXPECT_TRUE(std::filesystem::exists(data_->file("raft2.sav")));
    const std::vector<std::string> lines = eng().log.recentVector();
    const std::vector<std::string> expected = {"Map with index 0is busy, trying another one",
                                               "Map with index 1is busy, trying another one",
                                               "Going to create map raft2"};
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3), expected);
    EXPECT_TRUE(logged("startUploadingMap: full path is " + eng().paths.data("raft2.sav")));
    ASSERT_FALSE(notices.shown.empty());
    EXPECT_EQ(notices.shown[0], "在新地图上开始多人游戏 'raft2'");

    ASSERT_TRUE(framesUntil([&] { return requestsDone(); }));
    EXPECT_EQ(nm().mode, NetworkMode::RoomOwner);
    // The single-player sea is gone and no fresh set of its own took its place: in a shared sea
    // every item comes from the relay, with the relay's spawn id.
    EXPECT_EQ(ItemSystem::Singleton->floatingItems().size(), 0u);
    EXPECT_TRUE(logged("OWNER MODE - starting the networked game mode!"));
    EXPECT_EQ(screens.failures, 0);
    ASSERT_TRUE(MapSystem::curMapID);
    EXPECT_EQ(*MapSystem::curMapID, "raft2");
    ASSERT_TRUE(nm().udpGame);
    EXPECT_EQ(nm().udpGame->port, room.roomPortUDP);
    // The relay takes the owner in: the owner's slot comes back in its datagrams.
    EXPECT_TRUE(framesUntil([&] { return UDPGameConnection::svTime > 0; }));
}

TEST_F(NetworkManagerTest, AGuestJoinsDownloadsTheRoomsMapAndPlaysItAsAGuest) {
    lobbytest::LobbyProcess lobby;
    // The lobby as the command line names it.
    NetworkSettings::MASTER_PORT = 12345;
    startShared(true, lobby.port());
    EXPECT_EQ(NetworkSettings::MASTER_PORT, lobby.port());
    EXPECT_EQ(NetworkSettings::MASTER_IP, "127.0.0.1");
    const int roomPort = lobbytest::openRoom(lobby, "sea", "pw");
    eng().log.clearRecent();

    nm().tryToJoinRoom("sea", "pw");
    EXPECT_TRUE(nm().hasNetworkActivity());
    ASSERT_TRUE(framesUntil([&] { return requestsDone(); }));
    EXPECT_EQ(nm().mode, NetworkMode::RoomGuest);
    // Only the room's own items float here (they came with its map), none of a single-player sea.
    for (Item* it : ItemSystem::Singleton->floatingItems())
        EXPECT_NE(it->spawnTime, 0) << "a floating item of this game's own sea";
    EXPECT_EQ(screens.failures, 0);
    EXPECT_EQ(NetworkManager::portTCP, roomPort);
    EXPECT_GT(NetworkManager::portUDP, 0);
    EXPECT_TRUE(logged("RooM joined"));
    EXPECT_TRUE(logged("GUEST MODE - starting the networked game mode!"));
    EXPECT_TRUE(MapSystem::bMapReady);
    EXPECT_FALSE(MapSystem::curMapID);  // the owner's map is not one of this player's own
    EXPECT_FALSE(ports::sharedGame().isAutoSaveEnabled());
    ASSERT_TRUE(nm().udpGame);
    EXPECT_EQ(nm().udpGame->port, NetworkManager::portUDP);
    // The sample room's raft came with the map.
    EXPECT_GE(dump()["raft"]["count"].asInt(), 4);
}

TEST_F(NetworkManagerTest, AFailedStartLeavesThePortsAloneStartsNothingAndTellsTheScreens) {
    lobbytest::LobbyProcess lobby;
    NetworkSettings::MASTER_PORT = lobby.port();
    const int roomPort = lobbytest::openRoom(lobby, "sea", "pw");
    NetworkManager::RememberPorts(111, 222);

    nm().tryToJoinRoom("sea", "wrong");
    ASSERT_TRUE(framesUntil([&] { return requestsDone(); }));
    EXPECT_EQ(screens.failures, 1);
    EXPECT_EQ(NetworkManager::portTCP, 111);
    EXPECT_EQ(NetworkManager::portUDP, 222);
    EXPECT_TRUE(logged("RooM password bad"));

    // A lobby that takes the connection and then says nothing: the join ends at the time-out.
    SilentListener silent;
    NetworkSettings::MASTER_PORT = silent.port;
    ClientTCP::replyTimeoutSeconds = 0.3;
    nm().tryToJoinRoom("sea", "pw");
    ASSERT_TRUE(framesUntil([&] { return requestsDone(); }));
    EXPECT_EQ(screens.failures, 2);
    EXPECT_TRUE(logged("TCP - no complete reply in 0.3 s (port " + std::to_string(silent.port) + ")"));
    NetworkSettings::MASTER_PORT = lobby.port();

    // Uploads that cannot even start: no such map, a room name that would leave the data
    // folder, an empty file.
    std::ofstream(data_->file("empty.sav")).close();
    const struct {
        const char* save;
        const char* room;
    } bad[] = {{"missing", "sea"}, {"", "../x"}, {"../prefs", "sea"}, {"empty", "sea"}};
    int failures = 2;
    for (const auto& b : bad) {
        SCOPED_TRACE(std::string(b.save) + " / " + b.room);
        nm().startUploadingMap(b.save, b.room, roomPort);
        EXPECT_FALSE(nm().bStartingMapUpload);
        ASSERT_TRUE(framesUntil([&] { return requestsDone(); }));
        EXPECT_EQ(screens.failures, ++failures);
    }
    EXPECT_TRUE(logged("TCPSendMapToRoom: file data is null!"));
    EXPECT_FALSE(std::filesystem::exists(data_->path + "/../x.sav"));
    EXPECT_EQ(nm().mode, NetworkMode::None);
    EXPECT_FALSE(nm().udpGame);
    EXPECT_FALSE(nm().hasNetworkActivity());
}

TEST_F(NetworkManagerTest, WhenTheLobbyGoesQuietTheOwnerPlaysOnAloneAndAGuestGoesBackToTheMenu) {
    for (NetworkMode m : {NetworkMode::RoomOwner, NetworkMode::RoomGuest}) {
        SCOPED_TRACE(m == NetworkMode::RoomOwner ? "owner" : "guest");
        const bool guest = m == NetworkMode::RoomGuest;
        startShared(true);
        ASSERT_TRUE(MapSystem::Singleton->API_CreateMap("isle"));
        frames(2);
        if (guest) {
            // A room's map, as a guest downloads it.
            std::vector<uint8_t> stream(8, 0);
            const std::vector<uint8_t> file = lobbytest::sampleMapFile();
            stream.insert(stream.end(), file.begin(), file.end());
            MapSystem::Singleton->API_LoadMap(std::span<const uint8_t>(stream));
            frames(2);
        }
        // A relay that answers once, with another player in the room, and then never again.
        RelayEar relay;
        NetworkManager::RememberPorts(-1, relay.port);
        nm().mode = m;
        nm().startNetworkedGame();
        wire::RelayDatagram hello;
        hello.serverTime = 1000;
        hello.mask = 0b10;
        nm().udpGame->processDatagram(wire::encodeRelayDatagram(hello));
        frames(2);
        ASSERT_EQ(dump()["network"]["avatars"].size(), 8u);
        EXPECT_TRUE(dump()["network"]["avatars"][1].at("shown").asBool());

        frames(590);  // 9.8 s without a word
        EXPECT_EQ(nm().mode, m);
        EXPECT_TRUE(screens.lost.empty());
        frames(20);
        EXPECT_EQ(nm().mode, NetworkMode::None);
        EXPECT_FALSE(nm().udpGame);
        EXPECT_EQ(dump()["network"]["avatars"].size(), 0u);
        ASSERT_EQ(screens.lost, std::vector<bool>{guest});
        screens.lost.clear();
        const Json ui = dump()["ui"];
        EXPECT_EQ(ui.at("notification").asString(),
                  guest ? "与服务器的连接断开了。\n房间的地图已关闭。"
                        : "与服务器的连接断开了。\n你现在独自在自己的地图上玩。");
        if (guest) {
            // The menu, as before any map: no resuming the room's map, and nothing of it saved.
            EXPECT_FALSE(MapSystem::bMapReady);
            EXPECT_TRUE(ui.at("windows").at("WindowMain").asBool());
            EXPECT_FALSE(ui.at("windows").at("ResumeBtn").asBool());
            run("app-pause on\nframes 1\napp-pause off\n");
            EXPECT_FALSE(std::filesystem::exists(data_->file(".sav")));
        } else {
            // The owner's map goes on, and is saved as any map of its own.
            EXPECT_TRUE(MapSystem::bMapReady);
            run("give Plank 5\npause\nframes 1\nresume\n");
            auto bytes = files::readAll(data_->file("isle.sav"));
            ASSERT_TRUE(bytes);
            const MapReadResult r = decodeMap(std::vector<uint8_t>(bytes->begin(), bytes->end()));
            int planks = 0;
            for (const MapStack& st : r.map.inventory)
                planks += st.type == ItemType::Plank ? st.count : 0;
            EXPECT_EQ(planks, 5);
        }
        stopGame();
        std::filesystem::remove(data_->file("isle.sav"));
    }
}

TEST_F(NetworkManagerTest, AGuestLoadsNothingOfADamagedRoomMap) {
    // A map no room that checks its uploads could hand out: a chest at NaN holding more planks
    // than any chest can.
    MapData m = lobbytest::sampleMap();
    m.objects[0].pos.x = std::numeric_limits<float>::quiet_NaN();
    m.objects[0].chest = {{ItemType::Plank, std::numeric_limits<int32_t>::max()}};
    OneReplyLobby mapServer(wire::encodeMapReply(encodeMap(m)));
    OneReplyLobby lobby(wire::encodePortsReply(wire::kCodeRoomJoined, mapServer.port, mapServer.port));
    NetworkSettings::MASTER_PORT = lobby.port;
    run("new-map mine\n");
    const int before = dump()["raft"]["count"].asInt();
    nm().tryToJoinRoom("sea", "pw");
    ASSERT_TRUE(framesUntil([&] { return requestsDone(); }));
    EXPECT_EQ(screens.failures, 1);
    EXPECT_EQ(nm().mode, NetworkMode::None);
    EXPECT_FALSE(nm().udpGame);
    EXPECT_TRUE(eng().log.contains("GUEST: the room's map is damaged (implausible value: placed object 0"));
    // The world in play is still the player's own.
    ASSERT_TRUE(MapSystem::curMapID);
    EXPECT_EQ(*MapSystem::curMapID, "mine");
    EXPECT_EQ(dump()["raft"]["count"].asInt(), before);
    const Json after = dump();
    for (const Json& o : after.at("objects").items())
        EXPECT_NE(o.at("kind").asString(), "Chest");
}

}  // namespace
