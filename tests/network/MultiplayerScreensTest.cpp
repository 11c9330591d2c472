// The multiplayer windows against a real lobby: the name, room name and password rules, the room
// list's refresh, and creating a room while the list is busy.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "core/DataSystem.h"
#include "engine/Engine.h"
#include "lobby/LobbyHarness.h"
#include "network/ClientTCP.h"
#include "network/FriendsDataSystem.h"
#include "network/NetworkManager.h"
#include "network/NetworkSettings.h"
#include "screens/UIGamePlayMain.h"
#include "screens/UIMultiplayer.h"
#include "support/GameFixture.h"

namespace {

// Runs the game's windows against a lobby process of the test's own. `ui` and `mp` point into the
// game that startShared() began; a test that calls startGame() goes through
// UIGamePlayMain::Singleton again afterwards instead of using them.
class MultiplayerScreensTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        startShared();
    }
    // The game as `driftwood --multiplayer --master-port P` starts it.
    void startShared() {
        startSharedGame(lobby.port());
        // The singleton is read only after these frames, once the new game has had a chance to set
        // it.
        frames(2);
        ui = UIGamePlayMain::Singleton;
        // A fatal failure during SetUp makes gtest skip the test body, so no test gets to use a
        // null `ui`.
        ASSERT_NE(ui, nullptr);
        mp = &ui->multiplayer;
    }
    // Frames until the list request is over (the lobby answers within milliseconds).
    bool waitForList() {
        // The request pointer is cleared when the request is over, whether it succeeded or not, so
        // true says nothing about the outcome. The deadline keeps a stuck request from hanging the
        // run.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (mp->tcp_getRoomsList && std::chrono::steady_clock::now() < end)
            frames(1);
        return !mp->tcp_getRoomsList;
    }
    // Matches anywhere within a line, so callers can leave out whatever surrounds the text.
    bool logged(const std::string& line) const {
        for (const std::string& l : session_->engine().log.recent())
            if (l.find(line) != std::string::npos) return true;
        return false;
    }
    int countLogged(const std::string& line) const {
        int n = 0;
        for (const std::string& l : session_->engine().log.recent())
            if (l.find(line) != std::string::npos) ++n;
        return n;
    }
    // Reads the text alone, without asking whether the notification is showing.
    const std::string& notice() const { return ui->NotificationText.text; }

    // As a member it is constructed before SetUp runs, which is why startShared() can already ask
    // for its port.
    lobbytest::LobbyProcess lobby;
    UIGamePlayMain* ui = nullptr;
    UIMultiplayer* mp = nullptr;
};

TEST_F(MultiplayerScreensTest, TheMenuOffersSharedGamesOnlyWhenTheyAreOn) {
    EXPECT_TRUE(ui->menus.MultiplayerButton.active);
    ASSERT_NE(NetworkManager::Singleton, nullptr) << "the manager stays when shared games are on";
    // A plain start, without the shared-game option, replaces the game that SetUp began.
    startGame();
    EXPECT_FALSE(UIGamePlayMain::Singleton->menus.MultiplayerButton.active);
    std::string out, err;
    // With shared games off the command fails with status 2 and gives the reason on the error
    // stream.
    EXPECT_EQ(runStatus("mp-refresh\n", out, err), 2);
    EXPECT_NE(err.find("shared games are off"), std::string::npos) << err;
    // The option counts from the next start.
    UIGamePlayMain::Singleton->options.Options_OnMultiplayerChanged(true);
    // Changing the option leaves the running game's menu as it was; the start below is the first
    // to act on it.
    EXPECT_FALSE(UIGamePlayMain::Singleton->menus.MultiplayerButton.active);
    startGame();
    EXPECT_TRUE(UIGamePlayMain::Singleton->menus.MultiplayerButton.active);
    // The toggle is filled from the stored option by this call, so it is read only afterwards.
    UIGamePlayMain::Singleton->options.FillOptionsWindow();
    EXPECT_TRUE(UIGamePlayMain::Singleton->options.MultiplayerToggle.isOn);
}

TEST_F(MultiplayerScreensTest, TheNameIsTwoToElevenCharacters) {
    struct Case {
        std::string name;
        const char* notice;
        // Whether the name is accepted. It decides two checks below: an accepted name is saved and
        // closes the window, a refused one leaves both as they were.
        bool stored;
    };
    // The rows sit on either side of both limits: one character fails and two pass, eleven pass
    // and twelve fail.
    const Case cases[] = {
        {"a", "你的名字太短了！", false},
        {"", "你的名字太短了！", false},
        {"ab", "名称已更改！", true},
        {"Old Salt 11", "名称已更改！", true},
        // Counted in characters: eleven Chinese characters are 33 bytes.
        {"漂流木漂流木漂流木漂流", "名称已更改！", true},
        {"Old Salt 12!", "你的名字太长了！", false},
        {"漂流木漂流木漂流木漂流木", "你的名字太长了！", false},
    };
    for (const Case& c : cases) {
        // A known name before every row, so that a refused one can be recognised by "before" still
        // being stored. It also shows that the window opens with the current name filled in.
        DataSystem::Multiplayer_SetName("before");
        mp->ShowChangeNameWindow();
        EXPECT_EQ(mp->MultiplayerNameField.text, "before");
        mp->MultiplayerNameField.text = c.name;
        mp->TryChangeMultiplayerName();
        EXPECT_EQ(notice(), c.notice) << c.name;
        EXPECT_EQ(DataSystem::Multiplayer_GetName(), c.stored ? c.name : "before") << c.name;
        EXPECT_EQ(mp->ChangeNameWindow.active, !c.stored) << c.name;
    }
    // Without a name the list window asks for one first.
    DataSystem::Multiplayer_SetName("");
    mp->ShowMultiplayerUI();
    EXPECT_TRUE(mp->MultiplayerWindow.active);
    EXPECT_TRUE(mp->ChangeNameWindow.active);
    run("mp-name Old Salt\n");
    // The script command goes through to the same result as the window: the name is stored and the
    // prompt closes.
    EXPECT_EQ(DataSystem::Multiplayer_GetName(), "Old Salt");
    EXPECT_FALSE(mp->ChangeNameWindow.active);
}

TEST_F(MultiplayerScreensTest, RoomNameAndPasswordRulesStopTheRequestBeforeItIsSent) {
    struct Case {
        std::string room, pass;
        const char* notice;
    };
    // Each row breaks a single rule. The last has a room name of exactly eleven letters, which is
    // allowed, so only its password of twelve can be the cause of the notice.
    const Case cases[] = {
        {"", "pw", "你的房间名字太短了！"},
        {"abcdefghijkl", "pw", "你的房间名字太长了！"},
        {"木筏木筏木筏木筏木筏木筏", "", "你的房间名字太长了！"},
        {"abcdefghijk", "abcdefghijkl", "你的房间密码太长了！"},
    };
    for (const Case& c : cases) {
        ui->HideNotification();
        mp->ShowCreateRoomUI();
        mp->MultiplayerRoomNameField.text = c.room;
        mp->MultiplayerRoomPasswordField.text = c.pass;
        mp->TryCreateRoom();
        EXPECT_EQ(notice(), c.notice) << c.room << " / " << c.pass;
        // A refused entry must leave no trace of a request: nothing pending, no waiting window,
        // and the create window still open so the player can correct it.
        EXPECT_EQ(mp->tcp_createRoom, nullptr);
        EXPECT_FALSE(mp->MultiplayerWaitingWindow.active);
        EXPECT_TRUE(mp->CreateRoomUI.active);
    }
    // Eleven characters each is sent, and the lobby makes the room.
    mp->MultiplayerRoomNameField.text = "abcdefghijk";
    // The create window is still open from the last row, so refilling its two fields is enough.
    mp->MultiplayerRoomPasswordField.text = "abcdefghijk";
    mp->TryCreateRoom();
    ASSERT_NE(mp->tcp_createRoom, nullptr);
    EXPECT_TRUE(mp->MultiplayerWaitingWindow.active);
    // One deadline covers both waits below, the room's creation and the map upload after it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (mp->tcp_createRoom && std::chrono::steady_clock::now() < end)
        frames(1);
    ASSERT_EQ(mp->tcp_createRoom, nullptr);
    EXPECT_FALSE(mp->CreateRoomUI.active) << "the lobby's answer closes the window";
    // The lobby lists a room once its map is there: the upload that follows the answer ends first.
    while (NetworkManager::Singleton->tcp_send && std::chrono::steady_clock::now() < end)
        frames(1);
    ASSERT_EQ(NetworkManager::Singleton->tcp_send, nullptr);
    // Asks the lobby over a connection of the test's own, so the answer does not depend on what
    // the game's windows believe.
    const wire::LobbyReply list = lobbytest::request(lobby.port(), wire::encodeListRooms());
    ASSERT_EQ(list.rooms.size(), 1u);
    EXPECT_EQ(list.rooms[0].name, "abcdefghijk");
}

TEST_F(MultiplayerScreensTest, ASecondRefreshWhileBusyAndACreateWhileRefreshingDoNothing) {
    mp->ShowMultiplayerUI();
    // No frame runs between the two calls, so the first request cannot have finished when the
    // second is made.
    mp->RequestRefreshServerList();
    mp->RequestRefreshServerList();
    EXPECT_EQ(countLogged("RequestRefreshServerList - starting request"), 1);
    EXPECT_EQ(countLogged("RequestRefreshServerList - already busy"), 1);
    mp->ShowCreateRoomUI();
    mp->MultiplayerRoomNameField.text = "raft";
    mp->TryCreateRoom();
    EXPECT_EQ(notice(), "首先等待服务器列表刷新！");
    // The create attempt is dropped, not queued: no request exists now, and the lobby has no room
    // once the list has come back.
    EXPECT_EQ(mp->tcp_createRoom, nullptr);
    ASSERT_TRUE(waitForList());
    EXPECT_TRUE(lobbytest::request(lobby.port(), wire::encodeListRooms()).rooms.empty())
        << "no room was created";
    // An empty list is a success with a notice of its own, distinct from the network error text.
    EXPECT_EQ(notice(), "没有活跃的游戏。\n 你应该自己创建一个！");
    EXPECT_TRUE(mp->UIServerList.empty());
}

TEST_F(MultiplayerScreensTest, TheListShowsTheLobbysRoomsInReplyOrder) {
    ASSERT_GT(lobbytest::openRoom(lobby, "abc", "pw"), 0);
    ASSERT_GT(lobbytest::openRoom(lobby, "raft", ""), 0);
    // Serves as the reference for both content and order: entry i in the window must be room i of
    // this reply.
    const wire::LobbyReply direct = lobbytest::request(lobby.port(), wire::encodeListRooms());
    ASSERT_EQ(direct.rooms.size(), 2u);
    run("mp-refresh\n");
    ASSERT_TRUE(waitForList());
    ASSERT_EQ(mp->UIServerList.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const wire::RoomInfo& r = direct.rooms[i];
        EXPECT_EQ(mp->UIServerList[i].info.name, r.name);
        // There is no space before "password", and the label says True for both rooms, although
        // "raft" was opened with an empty password.
        EXPECT_EQ(mp->UIServerList[i].TxtName.text, "name=" + r.name + " " + std::to_string(r.players) + "/" +
                                                        std::to_string(r.maxPlayers) + "password=True");
        EXPECT_TRUE(mp->UIServerList[i].active);
    }
    ServerItem sample;
    // The label worked out for fixed values: one player of four gives "1/4", and the time of 0
    // does not appear.
    sample.Init({"abc", 1, 4, 0, true});
    EXPECT_EQ(sample.TxtName.text, "name=abc 1/4password=True");
    // An entry's tap asks for the room's password.
    mp->TryJoinToServer(mp->UIServerList[0]);
    EXPECT_TRUE(logged("TryJoinToServer " + direct.rooms[0].name));
    EXPECT_TRUE(mp->PasswordWindow.active);
    // A list that cannot be had says so and shows no rooms.
    lobby.stop(SIGTERM);
    mp->RequestRefreshServerList();
    ASSERT_TRUE(waitForList());
    EXPECT_TRUE(mp->UIServerList.empty());
    EXPECT_EQ(notice(), UIMultiplayer::kNetworkErrorText);
}

TEST_F(MultiplayerScreensTest, TheCreateWindowOffersANewMapAndTheSavedOnes) {
    // Makes a saved map for the list to offer, so it has at least two options: "New map" and this
    // one.
    run("new-map harbour\nframes 2\n");
    mp->ShowCreateRoomUI();
    ASSERT_GE(mp->CreateRoomMapList.options.size(), 2u);
    EXPECT_EQ(mp->CreateRoomMapList.options[0], "New map");
    EXPECT_EQ(mp->LocalMaps, DataSystem::Singleton->getSavesList());
    std::string out, err;
    // The map name is checked before anything is sent, so a missing map leaves no create request
    // behind.
    EXPECT_EQ(runStatus("mp-create room pw nowhere\n", out, err), 2);
    EXPECT_NE(err.find("no map nowhere"), std::string::npos) << err;
    EXPECT_EQ(mp->tcp_createRoom, nullptr);
    run("mp-create room pw harbour\n");
    EXPECT_EQ(mp->chosenMapName, "harbour");
    ASSERT_NE(mp->tcp_createRoom, nullptr);
    // The request is dropped by hand, so the next command starts with none pending.
    mp->tcp_createRoom.reset();
    run("mp-create other pw\n");
    // No map was named, and the choice from the previous command must not linger: an empty name
    // stands for a new map.
    EXPECT_EQ(mp->chosenMapName, "");
}

TEST_F(MultiplayerScreensTest, ADumpListsTheWindowsAndTheManagersState) {
    mp->ShowMultiplayerUI();
    mp->RequestRefreshServerList();
    // Taken without waiting for the reply, while the list request is still open and can appear
    // under "requests".
    const Json d = dump();
    EXPECT_TRUE(d.at("ui").at("windows").at("MultiplayerWindow").asBool());
    EXPECT_FALSE(d.at("ui").at("windows").at("PasswordWindow").asBool());
    const Json& n = d.at("network");
    EXPECT_EQ(n.at("mode").asString(), "None");
    EXPECT_EQ(n.at("requests").size(), 1u);
    EXPECT_EQ(n.at("requests")[0].asString(), "list");
    EXPECT_TRUE(n.at("avatars").isArray());
    // With shared games off the key says only the mode.
    startGame();
    // A copy, not a reference as above: the object that dump() returns is gone at the end of the
    // statement.
    const Json off = dump().at("network");
    EXPECT_EQ(off.at("mode").asString(), "None");
    EXPECT_EQ(off.size(), 1u);
}

// The script commands drive the whole chain as a player's clicks do: create, upload and play as
// the owner; list, join and download as a guest.
TEST_F(MultiplayerScreensTest, ScriptsCreateARoomAndPlayItAsItsOwner) {
    // The paths after wait-until are the ones a dump uses, such as network, then mode. Becoming
    // owner and having the map ready are awaited separately, because the mode alone does not say
    // that the map can be played.
    run("mp-name Captain\n"
        "mp-create harbour pw\n"
        "wait-until /network/mode RoomOwner 20\n"
        "wait-until /map/ready true 20\n");
    EXPECT_FALSE(mp->MultiplayerWindow.active);
    EXPECT_FALSE(mp->MultiplayerWaitingWindow.active);
    EXPECT_FALSE(mp->CreateRoomUI.active);
    // The command named only the room, so the new map goes by the room's name.
    EXPECT_EQ(NetworkManager::Singleton->mapToLoad, "harbour");
    const wire::LobbyReply list = lobbytest::request(lobby.port(), wire::encodeListRooms());
    ASSERT_EQ(list.rooms.size(), 1u);
    EXPECT_EQ(list.rooms[0].name, "harbour");
    EXPECT_GT(dump().at("network").at("portUDP").asInt(), 0);
}

TEST_F(MultiplayerScreensTest, ScriptsJoinARoomByItsPasswordAndAWrongOneEndsTheWait) {
    // Opened straight on the lobby, so the game under test comes to it purely as a guest.
    ASSERT_GT(lobbytest::openRoom(lobby, "abc", "pw"), 0);
    // A tap only opens the password window with the password typed; nothing is asked yet.
    run("mp-tap abc secret\n");
    EXPECT_TRUE(mp->PasswordWindow.active);
    EXPECT_EQ(mp->passwordField.text, "secret");
    // No join request may exist yet: typing the password is not the same as confirming it.
    EXPECT_FALSE(NetworkManager::Singleton->tcp_join);
    mp->OnCancelPasswordWindow();
    // The closing of the waiting window is the sign that the refusal has arrived, so the checks
    // below come after it.
    run("mp-join abc wrong\n"
        "wait-until /ui/windows/MultiplayerWaitingWindow false 20\n");
    // A wrong password gives the same general notice as a lobby that cannot be reached.
    EXPECT_EQ(notice(), UIMultiplayer::kNetworkErrorText);
    EXPECT_FALSE(mp->PasswordWindow.active);
    EXPECT_EQ(NetworkManager::Singleton->mode, NetworkMode::None);
    // The same game tries again, which shows that the failed attempt left nothing behind to stop a
    // good one.
    run("mp-join abc pw\n"
        "wait-until /network/mode RoomGuest 20\n"
        "wait-until /map/ready true 20\n");
    EXPECT_FALSE(mp->MultiplayerWindow.active);
    EXPECT_FALSE(mp->MultiplayerWaitingWindow.active);
    EXPECT_TRUE(logged("TryJoinToServer abc"));
    // A room that is not there fails the line, naming what was listed.
    std::string out, err;
    // The command looks for the room for ten seconds before it gives up, so this line accounts for
    // much of the test's running time.
    EXPECT_EQ(runStatus("mp-join nowhere pw\n", out, err), 2);
    EXPECT_NE(err.find("no room nowhere within 10 s (listed: abc)"), std::string::npos) << err;
}

using FriendsDataSystemTest = GameFixture;

TEST_F(FriendsDataSystemTest, NamesSurviveARestartAndABadFileGivesAnEmptyList) {
    EXPECT_FALSE(FriendsDataSystem::IsInvited("Old Salt"));
    // SetInvited returns false in all three calls, although each one adds an entry; the result
    // does not tell whether the name was stored.
    EXPECT_FALSE(FriendsDataSystem::SetInvited("Old Salt"));
    EXPECT_FALSE(FriendsDataSystem::SetInvited("two\nlines"));
    EXPECT_FALSE(FriendsDataSystem::SetInvited("Old Salt"));
    EXPECT_EQ(FriendsDataSystem::list.l.size(), 3u) << "a name is appended even when listed";
    EXPECT_TRUE(eng().log.contains("saving map to "));
    // A new start has to get the names back from the file, as nothing else checks what was saved.
    startGame();
    EXPECT_TRUE(FriendsDataSystem::IsInvited("Old Salt"));
    // After loading, the name matches both as it was given, with the line feed, and as
    // "twoqlines".
    EXPECT_TRUE(FriendsDataSystem::IsInvited("two\nlines")) << "line feeds are read as q";
    EXPECT_TRUE(FriendsDataSystem::IsInvited("twoqlines"));
    EXPECT_EQ(FriendsDataSystem::list.confuseHackers, 372473);
    EXPECT_TRUE(eng().log.contains("loading map from "));
    const std::string path = eng().paths.data(FriendsDataSystem::saveName);
    // Three kinds of unusable file: text that is not JSON, valid JSON of another format, and no
    // content at all.
    for (const char* bad : {"not json", "{\"format\":\"other\",\"version\":1}", ""}) {
        // The stream is a temporary, so the file is written out and closed by the end of this
        // statement, before it is read again.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bad;
        // Forgets the list in memory, so that the next query has to go back to the file; without
        // it the names loaded earlier would still answer.
        FriendsDataSystem::reset();
        EXPECT_FALSE(FriendsDataSystem::IsInvited("Old Salt")) << bad;
        EXPECT_TRUE(FriendsDataSystem::list.l.empty()) << bad;
    }
}

}  // namespace
