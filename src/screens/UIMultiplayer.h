#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/SceneSingleton.h"
#include "core/UIElements.h"
#include "engine/Tr.h"
#include "formats/wire/LobbyMessages.h"
#include "network/ClientTCP.h"

class UIGamePlayMain;

// One entry of the room list.
class ServerItem {
public:
    bool active = false;
    wire::RoomInfo info;
    UIText TxtName;

    // "name=abc 1/4password=True": the text the entry shows.
    void Init(const wire::RoomInfo& room);
};

// The shared-game windows: the player's name, the lobby's room list, a new room with the map to
// share, and joining a room with its password. It runs the list and create requests itself, once
// a frame, and hands joining and the map upload to the network manager.
class UIMultiplayer : public SceneSingleton<UIMultiplayer> {
public:
    explicit UIMultiplayer(UIGamePlayMain& screen);
    // A copy (of a scene template) has the windows and fields but no request of its own in flight.
    UIMultiplayer(const UIMultiplayer& o);
    UIMultiplayer& operator=(const UIMultiplayer&) = delete;

    // ---- Windows ----
    UIPanel MultiplayerWindow;            // the room list
    UIPanel MultiplayerWaitingWindow;     // while a request runs
    UIPanel MultiplayerConnectionWindow;  // joining a room without a password
    UIPanel PasswordWindow;
    UIPanel ChangeNameWindow;
    UIPanel CreateRoomUI;

    // ---- Inputs ----
    UIInputField MultiplayerNameField;
    UIInputField MultiplayerRoomNameField;
    UIInputField MultiplayerRoomPasswordField;
    UIInputField passwordField;  // the join password
    UIDropdown CreateRoomMapList;

    // ---- The room list ----
    ServerItem UIServerItem;  // what a new entry starts as
    UIPanel ServerListContent{true, {}};
    std::vector<ServerItem> UIServerList;

    std::unique_ptr<TCPRequestGetRoomsList> tcp_getRoomsList;
    std::unique_ptr<TCPRequestCreateRoom> tcp_createRoom;
    // A copy: the entry it came from goes with the next refresh.
    std::optional<ServerItem> lastClickedServerItem;
    std::string chosenMapName;  // "" = a new map
    std::vector<std::string> LocalMaps;

    // Names, room names and passwords are measured in characters (UTF-8 code points).
    static constexpr size_t kMinNameLength = 2;
    static constexpr size_t kMaxNameLength = 11;
    static size_t CharCount(const std::string& utf8);

    // Advances the two requests this screen owns.
    void Update();

    // ---- Handlers (the windows' buttons) ----
    void ShowMultiplayerUI();
    void ShowChangeNameWindow();
    void HideChangeNameWindow();
    void TryChangeMultiplayerName();
    void RequestRefreshServerList();
    // nullptr: the request failed.
    void RefreshUIServerList(const std::vector<wire::RoomInfo>* rooms);
    void TryJoinToServer(const ServerItem& item);
    void OnTryJoinWithPassword();
    void OnCancelPasswordWindow();
    void OnPasswordResponse();
    void OnReceivedJoinResponse();
    void ShowCreateRoomUI();
    void CloseCreateRoomUI();
    void TryCreateRoom();
    void OnReceivedRequestAboutCreatingServer();
    void StartUploadingMapToServer(const std::string& mapName, const std::string& roomName, int port);
    void HideMultiplayerUI();
    // The room list's close button: every multiplayer window goes.
    void CloseMultiplayerWindows();
    // A join, upload or download failed or timed out: the waiting ends with the network notice.
    void OnSharedGameFailed();

    static constexpr const char* kNetworkErrorText = N_("网络错误。 \n检查您的网络连接状态或稍后再试。");

private:
    UIGamePlayMain* screen_;
};
