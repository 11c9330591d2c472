/*
 * Runs the lobby windows of shared games and the two network requests behind them. Button handlers
 * just create tcp_getRoomsList or tcp_createRoom; Update steps whichever exists and, on Ready or
 * Error, closes and frees it, so a non-null pointer marks a request in flight. A finished list
 * request rebuilds UIServerList, and a finished create request leads on to the map upload, which
 * the network manager carries out. Joining uses neither request: the chosen room is remembered
 * first, and its name and password go to the manager in a second step.
 */
#include "screens/UIMultiplayer.h"

#include <utility>

#include "core/DataSystem.h"
#include "engine/Engine.h"
#include "engine/Tr.h"
#include "network/NetworkManager.h"
#include "screens/UIGamePlayMain.h"

void ServerItem::Init(const wire::RoomInfo& room) {
    // The whole record is kept because joining later needs the room's name and its password flag,
    // not the text shown.
    info = room;
    TxtName.text = "name=" + room.name + " " + std::to_string(room.players) + "/" +
                   std::to_string(room.maxPlayers) + "password=" + (room.isPassword ? "True" : "False");
}

UIMultiplayer::UIMultiplayer(UIGamePlayMain& screen) : screen_(&screen) {
    // The screen built last becomes the one that outside callers such as UISharedGameScreens
    // reach.
    Singleton = this;
}

// Written by hand because the two unique_ptr requests rule out a default copy. A new member has to
// be added to this list too, or copies will start with its default value. screen_ is copied as a
// pointer, so the copy reports to the same game screen.
UIMultiplayer::UIMultiplayer(const UIMultiplayer& o)
    : SceneSingleton<UIMultiplayer>(o),
      MultiplayerWindow(o.MultiplayerWindow),
      MultiplayerWaitingWindow(o.MultiplayerWaitingWindow),
      MultiplayerConnectionWindow(o.MultiplayerConnectionWindow),
      PasswordWindow(o.PasswordWindow),
      ChangeNameWindow(o.ChangeNameWindow),
      CreateRoomUI(o.CreateRoomUI),
      MultiplayerNameField(o.MultiplayerNameField),
      MultiplayerRoomNameField(o.MultiplayerRoomNameField),
      MultiplayerRoomPasswordField(o.MultiplayerRoomPasswordField),
      passwordField(o.passwordField),
      CreateRoomMapList(o.CreateRoomMapList),
      UIServerItem(o.UIServerItem),
      ServerListContent(o.ServerListContent),
      UIServerList(o.UIServerList),
      lastClickedServerItem(o.lastClickedServerItem),
      chosenMapName(o.chosenMapName),
      LocalMaps(o.LocalMaps),
      screen_(o.screen_) {}

size_t UIMultiplayer::CharCount(const std::string& utf8) {
    size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so each character counts
    // once by its first byte: "né" is 3 bytes but counts as 2.
    for (const char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// ---------------------------------------------------------------------------------------------
// The two requests of this screen, advanced once a frame

void UIMultiplayer::Update() {
    if (tcp_getRoomsList) {
        tcp_getRoomsList->updateTCP();
        if (tcp_getRoomsList->state == RoomRequestState::Ready) {
            // Copied out because the request that owns the list is destroyed before the list is
            // shown.
            const std::vector<wire::RoomInfo> rooms = tcp_getRoomsList->rooms;
            tcp_getRoomsList->closeTCPClient();
            tcp_getRoomsList.reset();
            RefreshUIServerList(&rooms);
        } else if (tcp_getRoomsList->state == RoomRequestState::Error) {
            tcp_getRoomsList->closeTCPClient();
            tcp_getRoomsList.reset();
            // The null pointer tells a failed request from a successful one with no rooms, which
            // gets a different notice.
            RefreshUIServerList(nullptr);
        }
    }
    if (tcp_createRoom) {
        tcp_createRoom->updateTCP();
        if (tcp_createRoom->state == RoomRequestState::Ready) {
            // Must come before StartUploadingMapToServer: this closes the waiting window, and the
            // upload opens it again for its own wait.
            OnReceivedRequestAboutCreatingServer();
            NetworkManager::RememberPorts(tcp_createRoom->roomPortTCP, tcp_createRoom->roomPortUDP);
            // Name and port are saved here since reset() below destroys the object they live in.
            const std::string roomName = tcp_createRoom->name;
            const int port = tcp_createRoom->roomPortTCP;
            tcp_createRoom->closeTCPClient();
            tcp_createRoom.reset();
            StartUploadingMapToServer(chosenMapName, roomName, port);
        } else if (tcp_createRoom->state == RoomRequestState::Error) {
            OnReceivedRequestAboutCreatingServer();
            tcp_createRoom->closeTCPClient();
            tcp_createRoom.reset();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The player's name

void UIMultiplayer::ShowMultiplayerUI() {
    MultiplayerWindow.active = true;
    // Without a stored name, the name window opens on top of the lobby right away.
    if (DataSystem::Multiplayer_GetName().empty()) ShowChangeNameWindow();
}

void UIMultiplayer::ShowChangeNameWindow() {
    ChangeNameWindow.active = true;
    MultiplayerNameField.text = DataSystem::Multiplayer_GetName();
}

void UIMultiplayer::HideChangeNameWindow() {
    ChangeNameWindow.active = false;
}

void UIMultiplayer::TryChangeMultiplayerName() {
    const std::string& t = MultiplayerNameField.text;
    // Measured in characters, not bytes: a name of two Chinese characters takes 6 bytes but counts
    // as 2 and is accepted. Lengths from 2 to 11 pass; otherwise the window stays open with the
    // typed text, so the player can correct it.
    const size_t n = CharCount(t);
    if (n < kMinNameLength) {
        screen_->ShowNotification(tr("你的名字太短了！"));
    } else if (n > kMaxNameLength) {
        screen_->ShowNotification(tr("你的名字太长了！"));
    } else {
        DataSystem::Multiplayer_SetName(t);
        screen_->ShowNotification(tr("名称已更改！"));
        HideChangeNameWindow();
    }
}

// ---------------------------------------------------------------------------------------------
// The room list

void UIMultiplayer::RequestRefreshServerList() {
    // One list request at a time: pressing refresh again while one runs changes nothing.
    if (tcp_getRoomsList) {
        debugLog().debug("RequestRefreshServerList - already busy");
        return;
    }
    debugLog().debug("RequestRefreshServerList - starting request");
    tcp_getRoomsList = std::make_unique<TCPRequestGetRoomsList>();
}

void UIMultiplayer::RefreshUIServerList(const std::vector<wire::RoomInfo>* rooms) {
    // Cleared before the failure check, so rooms from an earlier refresh don't linger after a
    // network error.
    UIServerList.clear();
    if (!rooms) {
        screen_->ShowNotification(tr(kNetworkErrorText));
        return;
    }
    if (rooms->empty()) screen_->ShowNotification(tr("没有活跃的游戏。\n 你应该自己创建一个！"));
    for (const wire::RoomInfo& room : *rooms) {
        // Each entry starts as a copy of the template, which keeps whatever was set up on it; the
        // copy is then made active and filled in.
        ServerItem entry = UIServerItem;
        entry.active = true;
        entry.Init(room);
        UIServerList.push_back(std::move(entry));
    }
}

// ---------------------------------------------------------------------------------------------
// Joining

void UIMultiplayer::TryJoinToServer(const ServerItem& item) {
    // Nothing is sent here. The room is remembered and a window opens; the join itself goes out in
    // OnTryJoinWithPassword.
    lastClickedServerItem = item;
    debugLog().debug("TryJoinToServer " + item.info.name);
    // A password typed for another room is not offered to this one.
    passwordField.text.clear();
    if (item.info.isPassword)
        PasswordWindow.active = true;
    else
        MultiplayerConnectionWindow.active = true;
}

void UIMultiplayer::OnTryJoinWithPassword() {
    // Without a room chosen through TryJoinToServer there is no name to join by.
    if (!lastClickedServerItem) return;
    NetworkManager* net = NetworkManager::Singleton;
    if (!net) {
        // Shared games are switched off: no manager is there to join with.
        OnSharedGameFailed();
        return;
    }
    MultiplayerWaitingWindow.active = true;
    // For a room without a password the text is normally still empty, as TryJoinToServer cleared
    // it.
    net->tryToJoinRoom(lastClickedServerItem->info.name, passwordField.text);
}

void UIMultiplayer::OnCancelPasswordWindow() {
    PasswordWindow.active = false;
}

void UIMultiplayer::OnPasswordResponse() {
    MultiplayerWaitingWindow.active = false;
}

void UIMultiplayer::OnReceivedJoinResponse() {
    MultiplayerConnectionWindow.active = false;
}

// ---------------------------------------------------------------------------------------------
// A new room

void UIMultiplayer::ShowCreateRoomUI() {
    MultiplayerRoomNameField.text.clear();
    MultiplayerRoomPasswordField.text.clear();
    CreateRoomUI.active = true;
    // Read again at each opening, so maps saved since the last time are offered. Without a
    // DataSystem just the new map remains.
    LocalMaps = DataSystem::Singleton ? DataSystem::Singleton->getSavesList() : std::vector<std::string>{};
    CreateRoomMapList.options.clear();
    // This fixed first option shifts the saved maps by one: option i stands for LocalMaps[i - 1],
    // which TryCreateRoom relies on.
    CreateRoomMapList.options.push_back("New map");
    for (const std::string& m : LocalMaps)
        CreateRoomMapList.options.push_back(m);
    CreateRoomMapList.value = 0;
}

void UIMultiplayer::CloseCreateRoomUI() {
    CreateRoomUI.active = false;
}

void UIMultiplayer::TryCreateRoom() {
    const std::string& n = MultiplayerRoomNameField.text;
    const std::string& p = MultiplayerRoomPasswordField.text;
    // One character is enough for a room name, unlike the player's name, which needs two.
    if (n.empty()) {
        screen_->ShowNotification(tr("你的房间名字太短了！"));
        return;
    }
    if (CharCount(n) > kMaxNameLength) {
        screen_->ShowNotification(tr("你的房间名字太长了！"));
        return;
    }
    // An empty password passes; there is just an upper limit of 11 characters.
    if (CharCount(p) > kMaxNameLength) {
        screen_->ShowNotification(tr("你的房间密码太长了！"));
        return;
    }
    // A new room waits until the list request has finished and Update has freed it.
    if (tcp_getRoomsList) {
        screen_->ShowNotification(tr("首先等待服务器列表刷新！"));
        return;
    }
    const int i = CreateRoomMapList.value;
    // Value 2 picks LocalMaps[1]. Value 0, or one outside the list, gives the empty name that
    // stands for a new map. The choice is stored in a member because the upload needs it much
    // later, when the create request is Ready.
    chosenMapName =
        i >= 1 && i <= static_cast<int>(LocalMaps.size()) ? LocalMaps[static_cast<size_t>(i - 1)] : "";
    tcp_createRoom = std::make_unique<TCPRequestCreateRoom>();
    // Name and password are filled in before Update steps the request for the first time.
    tcp_createRoom->name = n;
    tcp_createRoom->pass = p;
    MultiplayerWaitingWindow.active = true;
}

void UIMultiplayer::OnReceivedRequestAboutCreatingServer() {
    CloseCreateRoomUI();
    MultiplayerWaitingWindow.active = false;
}

void UIMultiplayer::StartUploadingMapToServer(const std::string& mapName, const std::string& roomName,
                                              int port) {
    NetworkManager* net = NetworkManager::Singleton;
    // The room request may have succeeded, but with no manager nothing can upload the map, so this
    // ends like any other failed shared game.
    if (!net) {
        OnSharedGameFailed();
        return;
    }
    MultiplayerWaitingWindow.active = true;
    net->startUploadingMap(mapName, roomName, port);
}

// ---------------------------------------------------------------------------------------------

void UIMultiplayer::HideMultiplayerUI() {
    // Leaves the name, create-room and connection windows alone; CloseMultiplayerWindows adds
    // those.
    MultiplayerWindow.active = false;
    MultiplayerWaitingWindow.active = false;
    PasswordWindow.active = false;
}

void UIMultiplayer::CloseMultiplayerWindows() {
    // Hides windows and nothing more: a request in flight keeps its pointer, and Update still
    // handles its result.
    HideMultiplayerUI();
    HideChangeNameWindow();
    CloseCreateRoomUI();
    MultiplayerConnectionWindow.active = false;
}

void UIMultiplayer::OnSharedGameFailed() {
    MultiplayerWaitingWindow.active = false;
    PasswordWindow.active = false;
    screen_->ShowNotification(tr(kNetworkErrorText));
}
