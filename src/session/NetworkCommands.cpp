// Script commands and the dump of shared games: the multiplayer windows, driven through the same
// handlers their buttons and fields call, and the state of the network manager.
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "network/NetPlayer.h"
#include "network/NetworkManager.h"
#include "screens/UIGamePlayMain.h"
#include "screens/UIMultiplayer.h"
#include "session/AreaCommands.h"
#include "session/Dump.h"
#include "session/GameSession.h"
#include "session/Script.h"

namespace {

using Args = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

// How long mp-join looks for its room in the lobby's list (seconds of frame time).
constexpr float kJoinListSeconds = 10.f;
// Between two looks at the list when the room was not in it yet.
constexpr auto kJoinRefreshPause = std::chrono::milliseconds(250);

// The shared-game windows as a player reaches them: through the main menu's multiplayer button,
// which is there only when shared games are on.
std::string multiplayerScreen(const char* cmd, UIMultiplayer*& out) {
    // Returns an empty string on success and otherwise the error text, prefixed with the command's
    // name. out is set only after both checks have passed, so callers must look at the returned
    // text before they use the pointer.
    UIGamePlayMain* ui = UIGamePlayMain::Singleton;
    if (!ui) return std::string(cmd) + ": there is no game screen";
    if (!ui->menus.MultiplayerButton.active)
        return std::string(cmd) + ": shared games are off (start with --multiplayer, or the option)";
    out = &ui->multiplayer;
    // Opened only when it is not showing yet, so several mp commands in a row work on the window
    // that is already open.
    if (!out->MultiplayerWindow.active) out->ShowMultiplayerUI();
    return "";
}

// Joins the names with commas: rooms A and B give A, B, and an empty list gives none. The
// separator is left out while s is still empty.
std::string roomNames(const UIMultiplayer& mp) {
    std::string s;
    for (const ServerItem& e : mp.UIServerList)
        s += (s.empty() ? "" : ", ") + e.info.name;
    return s.empty() ? "none" : s;
}

// The switch has no default, so a value outside the three modes drops to the last return and reads
// as None.
const char* modeName(NetworkMode m) {
    switch (m) {
        case NetworkMode::None:
            return "None";
        case NetworkMode::RoomOwner:
            return "RoomOwner";
        case NetworkMode::RoomGuest:
            return "RoomGuest";
    }
    return "None";
}

// A player without a game object is still dumped, with shown false and the position 0, 0, 0. Read
// pos together with shown, since zeros alone do not say whether there is an object. An empty ghost
// kind becomes null.
Json avatarJson(int slot, const NetPlayer& p) {
    Json a = Json::object();
    a.set("slot", Json(slot));
    const GameObject* go = p.gameObject();
    a.set("shown", Json(go && go->activeInHierarchy()));
    const Vec3 pos = go ? go->transform().position() : Vec3{0.f};
    a.set("pos", vec3Json(pos.x, pos.y, pos.z));
    a.set("item", Json(std::string(itemTypeName(p.activeItem))));
    const std::string ghost = p.ghostKind();
    a.set("ghost", ghost.empty() ? Json(nullptr) : Json(ghost));
    return a;
}

// Refresh the room list, run frames until ROOM is listed, tap its entry and type PASS in the
// password window; `join` presses its join button as well.
std::string tapRoom(ScriptContext& c, const char* cmd, const std::string& room, const std::string& pass,
                    bool join) {
    UIMultiplayer* mp = nullptr;
    if (std::string e = multiplayerScreen(cmd, mp); !e.empty()) return e;
    // A refresh already running is as good as a new one.
    mp->RequestRefreshServerList();
    // Holds copies of the strings, because the wait goes on after tapRoom has returned and its
    // reference parameters may be gone. A default nextRefresh means that no pause is running.
    struct Wait {
        std::string cmd, room, pass;
        bool join;
        Clock::time_point nextRefresh;
    };
    // Shared by the two lambdas below, which keep it alive for as long as either exists. Because
    // the state sits behind the pointer, joined can change nextRefresh without being mutable, and
    // copies of it see the same pause.
    auto w = std::make_shared<Wait>(Wait{cmd, room, pass, join, {}});
    // Frames run until the room is listed and its entry tapped (and join pressed); a list without the
    // room (it may be moments old) is asked for again.
    auto joined = [w]() -> bool {
        // Looked up again on each call instead of keeping mp from above. If the screen is gone,
        // the room counts as not joined yet and no stale pointer is used.
        UIGamePlayMain* ui = UIGamePlayMain::Singleton;
        if (!ui) return false;
        UIMultiplayer& m = ui->multiplayer;
        // While a list request is still running the entries are not read, and the pause below does
        // not start.
        if (m.tcp_getRoomsList) return false;
        for (const ServerItem& entry : m.UIServerList)
            if (entry.info.name == w->room) {
                // The entry is tapped before the password is typed, and the join button comes
                // last. Returning at once also ends the loop, so the list is not walked further
                // after these handlers have run.
                m.TryJoinToServer(entry);
                m.passwordField.text = w->pass;
                if (w->join) m.OnTryJoinWithPassword();
                return true;
            }
        // A finished list without the room starts a pause, and the first call after it asks again.
        // For example, a list seen at 0 ms sets nextRefresh to 250 ms; calls before that only
        // return false, and the first one at 250 ms or later clears the mark and requests.
        // Clearing it makes the next pause count from the arrival of the new list. This pause runs
        // on the steady clock, while the overall limit is in frame time.
        const Clock::time_point now = Clock::now();
        if (w->nextRefresh == Clock::time_point{}) {
            w->nextRefresh = now + kJoinRefreshPause;
        } else if (now >= w->nextRefresh) {
            w->nextRefresh = Clock::time_point{};
            m.RequestRefreshServerList();
        }
        return false;
    };
    // Builds its text when called, so it names the rooms listed at that moment. The cast to int
    // prints the limit as 10 and not as 10.000000.
    auto failure = [w]() -> std::string {
        UIGamePlayMain* ui = UIGamePlayMain::Singleton;
        return w->cmd + ": the lobby's room list had no room " + w->room + " within " +
               std::to_string(static_cast<int>(kJoinListSeconds)) +
               " s (listed: " + (ui ? roomNames(ui->multiplayer) : std::string("none")) + ")";
    };
    // The empty string returned below only means that the wait was handed over; whether the room
    // was found is decided later by joined and failure.
    c.runner.requestWait(joined, kJoinListSeconds, failure);
    return "";
}

}  // namespace

void registerNetworkCommands(ScriptRegistry& r) {
    ScriptCommand name{"mp-name", 1, 1, "NAME", [](ScriptContext&, const Args& a) -> std::string {
                           UIMultiplayer* mp = nullptr;
                           if (std::string e = multiplayerScreen("mp-name", mp); !e.empty()) return e;
                           // The name window is opened before its field is filled, and the change
                           // is requested last.
                           mp->ShowChangeNameWindow();
                           mp->MultiplayerNameField.text = a[0];
                           mp->TryChangeMultiplayerName();
                           return "";
                       }};
    name.restOfLine = true;
    r.add(name);
    r.add({"mp-refresh", 0, 0, "", [](ScriptContext&, const Args&) -> std::string {
               UIMultiplayer* mp = nullptr;
               if (std::string e = multiplayerScreen("mp-refresh", mp); !e.empty()) return e;
               mp->RequestRefreshServerList();
               return "";
           }});
    r.add({"mp-create", 2, 3, "ROOM PASS [MAP]", [](ScriptContext&, const Args& a) -> std::string {
               UIMultiplayer* mp = nullptr;
               if (std::string e = multiplayerScreen("mp-create", mp); !e.empty()) return e;
               mp->ShowCreateRoomUI();
               mp->MultiplayerRoomNameField.text = a[0];
               mp->MultiplayerRoomPasswordField.text = a[1];
               int pick = 0;  // "New map"
               if (a.size() > 2) {
                   const auto& opts = mp->CreateRoomMapList.options;
                   // Entry 0 is the new-map choice, so the search starts behind it and a name
                   // equal to its label does not select it. With the options New map and Isle,
                   // Isle is found at index 1 and pick becomes 1. An empty list starts at its end,
                   // as stepping one further would leave the vector.
                   const auto at = std::find(opts.begin() + (opts.empty() ? 0 : 1), opts.end(), a[2]);
                   if (at == opts.end()) {
                       // The room window was opened above, so it is closed again before the error
                       // is returned and no half-filled form stays on screen.
                       mp->CloseCreateRoomUI();
                       return "mp-create: the map list has no map " + a[2];
                   }
                   pick = static_cast<int>(at - opts.begin());
               }
               // Set on every successful path, also without a MAP argument, so a choice left from
               // an earlier command cannot slip into this room. It must precede TryCreateRoom.
               mp->CreateRoomMapList.value = pick;
               mp->TryCreateRoom();
               return "";
           }});
    r.add({"mp-join", 2, 2, "ROOM PASS", [](ScriptContext& c, const Args& a) -> std::string {
               return tapRoom(c, "mp-join", a[0], a[1], true);
           }});
    // Stops at the password window: the entry is tapped and the password typed, but join is not
    // pressed. Without PASS the field is set to an empty text.
    r.add({"mp-tap", 1, 2, "ROOM [PASS]", [](ScriptContext& c, const Args& a) -> std::string {
               return tapRoom(c, "mp-tap", a[0], a.size() > 1 ? a[1] : "", false);
           }});
}

void registerNetworkDump(DumpRegistry& r) {
    r.add("network", [](GameSession&, Json& root) {
        Json n = Json::object();
        NetworkManager* net = NetworkManager::Singleton;
        // In this case mode is the only key under network; readers must not expect the others.
        if (!net) {
            // Shared games are off: the manager left the scene.
            n.set("mode", Json("None"));
            root.set("network", std::move(n));
            return;
        }
        n.set("mode", Json(modeName(net->mode)));
        n.set("portTCP", Json(NetworkManager::portTCP));
        n.set("portUDP", Json(NetworkManager::portUDP));
        // Null when there is no game connection. The four values taken from it are then written as
        // null, so that a missing connection is not mistaken for a counter at 0 or for slot 0.
        const UDPGameConnection* udp = net->udpGame.get();
        n.set("oseq", udp ? Json(udp->oseq) : Json(nullptr));
        n.set("svSeq", udp ? Json(udp->svSeq) : Json(nullptr));
        n.set("unacked", udp ? Json(udp->unsentUpdates.size()) : Json(nullptr));
        n.set("slot", udp ? Json(udp->playerIndex) : Json(nullptr));
        // Both times are static and are written with or without a connection.
        n.set("svTime", Json(UDPGameConnection::svTime));
        n.set("realTime", Json(UDPGameConnection::realTime));
        Json req = Json::array();
        if (net->tcp_join) req.push(Json("join"));
        // The flag and the request each count as an upload, so the entry shows even when only one
        // of them is set, and it appears once when both are.
        if (net->tcp_send || net->bStartingMapUpload) req.push(Json("upload"));
        if (net->tcp_getMap) req.push(Json("download"));
        // These two requests belong to the windows, not to the network manager, hence the separate
        // check.
        if (UIMultiplayer* mp = UIMultiplayer::Singleton) {
            if (mp->tcp_getRoomsList) req.push(Json("list"));
            if (mp->tcp_createRoom) req.push(Json("create"));
        }
        n.set("requests", std::move(req));
        Json avatars = Json::array();
        // Empty places are skipped, so the array index is not the player's slot; the slot field
        // is. With places 0 and 2 taken, the array has two avatars with the slots 0 and 2.
        if (udp)
            for (size_t i = 0; i < udp->ps.players.size(); ++i)
                if (const NetPlayer* p = udp->ps.players[i].get())
                    avatars.push(avatarJson(static_cast<int>(i), *p));
        n.set("avatars", std::move(avatars));
        root.set("network", std::move(n));
    });
    // The multiplayer windows join the screens' window list; what they show goes beside it.
    r.add("ui-multiplayer", [](GameSession&, Json& root) {
        UIGamePlayMain* ui = UIGamePlayMain::Singleton;
        if (!ui) return;
        const UIMultiplayer& mp = ui->multiplayer;
        // A reference into the ui object. It is used up in the loop below, before the multiplayer
        // key is added to that same object at the end; keep that order, as adding a key may move
        // what it refers to.
        Json& windows = root["ui"]["windows"];
        const std::pair<const char*, const UIPanel*> panels[] = {
            {"MultiplayerWindow", &mp.MultiplayerWindow},
            {"MultiplayerWaitingWindow", &mp.MultiplayerWaitingWindow},
            {"MultiplayerConnectionWindow", &mp.MultiplayerConnectionWindow},
            {"PasswordWindow", &mp.PasswordWindow},
            {"ChangeNameWindow", &mp.ChangeNameWindow},
            {"CreateRoomUI", &mp.CreateRoomUI},
        };
        for (const auto& [name, p] : panels)
            windows.set(name, Json(p->active));
        Json m = Json::object();
        // Takes the text shown on each entry, whereas mp-join and mp-tap compare the room's info
        // name.
        Json rooms = Json::array();
        for (const ServerItem& e : mp.UIServerList)
            rooms.push(Json(e.TxtName.text));
        m.set("rooms", std::move(rooms));
        m.set("nameField", Json(mp.MultiplayerNameField.text));
        m.set("roomNameField", Json(mp.MultiplayerRoomNameField.text));
        // The lambda is called on the spot to build the array. The new-map entry is included, so
        // mapChoice below is an index into this list.
        m.set("mapList", [&] {
            Json l = Json::array();
            for (const std::string& o : mp.CreateRoomMapList.options)
                l.push(Json(o));
            return l;
        }());
        m.set("mapChoice", Json(mp.CreateRoomMapList.value));
        m.set("chosenMapName", Json(mp.chosenMapName));
        // The room whose entry was tapped last, or null when none is recorded.
        m.set("joining",
              mp.lastClickedServerItem ? Json(mp.lastClickedServerItem->info.name) : Json(nullptr));
        root["ui"].set("multiplayer", std::move(m));
    });
}
