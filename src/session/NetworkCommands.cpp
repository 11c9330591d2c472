// Script commands and the dump of shared games: the multiplayer windows, driven through the same
// handlers their buttons and fields call, and the state of the network manager.
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "building/BuildSystem.h"
#include "devices/Chest.h"
#include "devices/Cooker.h"
#include "devices/PalmBox.h"
#include "devices/SeedBox.h"
#include "devices/WaterPurifier.h"
#include "engine/GameObject.h"
#include "items/InventorySystem.h"
#include "items/Item.h"
#include "items/ItemSystem.h"
#include "network/NetPlayer.h"
#include "network/NetworkManager.h"
#include "player/PlayerSystem.h"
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
    // `out` is set only when the returned text is empty, so callers test the text before they use
    // the pointer.
    UIGamePlayMain* ui = UIGamePlayMain::Singleton;
    if (!ui) return std::string(cmd) + ": there is no game screen";
    if (!ui->menus.MultiplayerButton.active)
        return std::string(cmd) + ": shared games are off (start with --multiplayer, or the option)";
    out = &ui->multiplayer;
    // A window already open is left as it is, so several commands in a row work on the same open
    // window.
    if (!out->MultiplayerWindow.active) out->ShowMultiplayerUI();
    return "";
}

// Used for the message of a failed join: two rooms give "A, B", an empty list gives "none".
std::string roomNames(const UIMultiplayer& mp) {
    std::string s;
    for (const ServerItem& e : mp.UIServerList)
        s += (s.empty() ? "" : ", ") + e.info.name;
    return s.empty() ? "none" : s;
}

// There is no default case, so a compiler that warns about unhandled enumerators can point here
// when a mode is added. The return after the switch covers values outside the enumeration.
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

Json avatarJson(int slot, const NetPlayer& p) {
    Json a = Json::object();
    a.set("slot", Json(slot));
    const GameObject* go = p.gameObject();
    // An avatar under a hidden parent counts as not shown. Without a game object this is false and
    // the position below is 0, 0, 0, so `pos` means something only together with `shown`.
    a.set("shown", Json(go && go->activeInHierarchy()));
    const Vec3 pos = go ? go->transform().position() : Vec3{0.f};
    a.set("pos", vec3Json(pos.x, pos.y, pos.z));
    a.set("item", Json(std::string(itemTypeName(p.activeItem))));
    const std::string ghost = p.ghostKind();
    // No ghost is written as null rather than as an empty string.
    a.set("ghost", ghost.empty() ? Json(nullptr) : Json(ghost));
    return a;
}

// Refresh the room list, run frames until ROOM is listed, tap its entry and type PASS in the
// password window; `join` presses its join button as well.
std::string tapRoom(ScriptContext& c, const char* cmd, const std::string& room, const std::string& pass,
                    bool join) {
    UIMultiplayer* mp = nullptr;
    // A missing screen or shared games being off is reported at once; only the search for the room
    // is left to later frames.
    if (std::string e = multiplayerScreen(cmd, mp); !e.empty()) return e;
    // A refresh already running is as good as a new one.
    mp->RequestRefreshServerList();
    struct Wait {
        std::string cmd, room, pass;
        bool join;
        Clock::time_point nextRefresh;
    };
    // Both lambdas below run after this function has returned, so they share ownership of copies
    // of the arguments instead of referring to them. Sharing also lets `nextRefresh` keep its
    // value from one check to the next.
    auto w = std::make_shared<Wait>(Wait{cmd, room, pass, join, {}});
    // Frames run until the room is listed and its entry tapped (and join pressed); a list without the
    // room (it may be moments old) is asked for again.
    auto joined = [w]() -> bool {
        // The screen is looked up again at each check, because a pointer kept from the start could
        // outlive it while frames run.
        UIGamePlayMain* ui = UIGamePlayMain::Singleton;
        if (!ui) return false;
        UIMultiplayer& m = ui->multiplayer;
        // While a request is under way the list is not judged, and the pause before the next
        // refresh does not start.
        if (m.tcp_getRoomsList) return false;
        for (const ServerItem& entry : m.UIServerList)
            if (entry.info.name == w->room) {
                // The entry is tapped first, then the password typed, then the button pressed;
                // joining reads what the field holds by then. The return right after means the
                // loop does not go on over a list these calls may have changed, and of two rooms
                // with one name the first is taken.
                m.TryJoinToServer(entry);
                m.passwordField.text = w->pass;
                if (w->join) m.OnTryJoinWithPassword();
                return true;
            }
        const Clock::time_point now = Clock::now();
        // A zero time means no pause is running. A list arriving without the room at 0 ms sets the
        // next refresh to 250 ms; the first check at or after that clears the time and asks again,
        // and the pause after the new list starts afresh. This pause runs on the real clock, not
        // on frame time.
        if (w->nextRefresh == Clock::time_point{}) {
            w->nextRefresh = now + kJoinRefreshPause;
        } else if (now >= w->nextRefresh) {
            w->nextRefresh = Clock::time_point{};
            m.RequestRefreshServerList();
        }
        return false;
    };
    // The message is put together when it is asked for, so it names the rooms listed then and not
    // those at the start.
    auto failure = [w]() -> std::string {
        UIGamePlayMain* ui = UIGamePlayMain::Singleton;
        return w->cmd + ": the lobby's room list had no room " + w->room + " within " +
               std::to_string(static_cast<int>(kJoinListSeconds)) +
               " s (listed: " + (ui ? roomNames(ui->multiplayer) : std::string("none")) + ")";
    };
    // An empty result from here means the wait was handed to the runner, not that the room was
    // found.
    c.runner.requestWait(joined, kJoinListSeconds, failure);
    return "";
}

// The placed object nearest to `p`, within the reach a device record has.
GameObject* objectAt(const Vec3& p) {
    PlayerSystem* ps = PlayerSystem::Singleton;
    if (!ps) return nullptr;
    GameObject* best = nullptr;
    // Distances are compared squared, so 0.1 is a reach of about 0.32. An object 0.3 away gives
    // 0.09 and counts; one 0.4 away gives 0.16 and does not.
    float bestD = 0.1f;
    for (const Ref<GameObject>& r : ps->createdObjects)
        if (GameObject* o = r.get()) {
            const Vec3 d = o->transform().position() - p;
            // Each closer object lowers the limit for the rest; at equal distance the one found
            // first stays. The result is borrowed and null when nothing is in reach.
            if (const float dd = glm::dot(d, d); dd < bestD) best = o, bestD = dd;
        }
    return best;
}

// What a player's own actions do to the world, straight through the gameplay operations those
// actions call (and so reported to the shared game as theirs), without aiming, walking or paying.
// Each does nothing where the player's own action could not: a build where the rules refuse it,
// a device in a state that does not take it.
std::string sharedAction(const Args& a) {
    std::string e;
    // Reads three arguments from `at` on without checking how many there are, so the caller tests
    // the size first. After a failure `p` may be partly filled.
    auto point = [&](size_t at, Vec3& p) {
        return argCoord(a[at], p.x, e) && argCoord(a[at + 1], p.y, e) && argCoord(a[at + 2], p.z, e);
    };
    // An unknown name leaves `t` as it was and returns false.
    auto item = [&](const std::string& s, ItemType& t) {
        const auto v = itemTypeFromName(s);
        if (v) t = *v;
        return v.has_value();
    };
    const std::string& what = a[0];
    BuildSystem* bs = BuildSystem::Singleton;
    if (!bs || !PlayerSystem::Singleton || !InventorySystem::Singleton) return "mp-act: there is no game";
    // A refusal goes to the debug log and returns an empty string, so the script does not see it
    // as an error. Malformed arguments return their text instead.
    auto refused = [&](const std::string& why) {
        debugLog().debug("mp-act " + what + ": " + why);
        return std::string();
    };
    if (what == "build" || what == "destroy") {
        if (a.size() != 6) return "mp-act " + what + " needs KIND X Y Z ROT";
        const auto kind = buildableTypeFromName(a[1]);
        int x = 0, y = 0, z = 0, rot = 0;
        constexpr int kGrid = 30000;
        if (!kind || !argIntIn(a[2], -kGrid, kGrid, x, e) || !argIntIn(a[3], -kGrid, kGrid, y, e) ||
            !argIntIn(a[4], -kGrid, kGrid, z, e) || !argIntIn(a[5], 0, 3, rot, e))
            return "mp-act " + what + " needs a raft element kind, a slot and a rotation from 0 to 3";
        if (what == "build") {
            // The hammer's swing: where the preview would stand, turned as the preview turns (a
            // catcher's never).
            if (*kind == BuildableType::Floor_Catcher) rot = 0;
            // The rules are asked before anything is spawned, so a refused build leaves the raft
            // unchanged.
            if (!bs->canPlaceKind(*kind, x, y, z, rot)) return refused("the rules refuse it there");
            bs->spawnOnGrid(*kind, x, y, z, rot, true);
            return "";
        }
        // Kind, slot and rotation must all match. The rotation is not set to 0 for a catcher here
        // as it is for a build, so a catcher built with rotation 2 has to be named with 0.
        for (const Ref<Buildable>& r : bs->build())
            if (Buildable* b = r.get(); b && b->type == *kind && b->gridX == x && b->gridY == y &&
                                        b->gridZ == z && b->rotIndex == rot) {
                // The axe's last blow.
                if (b->applyDamage(b->health)) ports::sharedGame().onLocalPlayerDestroyedBuildable(*b);
                return "";
            }
        return refused("nothing of that kind there");
    }
    if (what == "place") {
        ItemType t = ItemType::None;
        Vec3 p{0};
        float yaw = 0;
        if (a.size() != 6 || !item(a[1], t) || !isPlaceableItemType(t) || !point(2, p) ||
            !argFloat(a[5], yaw, e))
            return "mp-act place needs a device or furniture kind, a point and a yaw";
        // On a deck, and not into something already standing there.
        const int32_t level = static_cast<int32_t>(std::floor(p.y / BuildSystem::GRID_Y));
        if (!bs->isTileAtSlot(static_cast<int32_t>(std::lround(p.x)), level,
                              static_cast<int32_t>(std::lround(p.z))))
            return refused("no floor under it");
        // objectAt measures between positions, not shapes, so this refuses only a point almost on
        // top of another object's own.
        if (objectAt(p)) return refused("something stands there");
        GameObject* o = ItemSystem::Singleton ? ItemSystem::Singleton->createItemOfType(t) : nullptr;
        if (!o) return refused("no template");
        // The yaw is multiplied on the left, so it turns the object as a whole and keeps the
        // rotation its template came with.
        o->transform().setPositionAndRotation(p, math::euler(0.f, yaw, 0.f) * o->transform().rotation());
        // Activated after it has been moved, so whatever reacts to the activation finds it at its
        // final place.
        o->setActive(true);
        if (Chest* c = o->getComponent<Chest>()) c->forceButtonShow();
        // The rotation is read back from the object because it includes the template's own, which
        // the yaw argument alone would lack.
        ports::sharedGame().onLocalPlayerPlacedItem(t, o->transform().position(), o->transform().rotation());
        return "";
    }
    if (what == "pickup") {
        int id = 0;
        if (a.size() != 2 || !argInt(a[1], id, e)) return "mp-act pickup needs a spawn id";
        if (ItemSystem* is = ItemSystem::Singleton)
            for (Item* it : is->floatingItems())
                if (it->spawnTime == id) {
                    // The automatic pick-up of an item within reach.
                    ports::sharedGame().onLocalPlayerPickedUpItem(*it);
                    // The report above goes out first, while the item is still as it was in the
                    // sea. The return ends the walk at once, since picking up may change the list
                    // being walked.
                    InventorySystem::Singleton->pickupItem(it);
                    return "";
                }
        return refused("no such item in the sea");
    }
    Vec3 p{0};
    // The remaining actions all end in a point. The size test comes first, as it keeps size() - 3
    // from wrapping below zero and from reaching the action's name; "use Potato 1 0 2" has five
    // arguments and its point starts at index 2.
    if (a.size() < 4 || !point(a.size() - 3, p)) return "mp-act " + what + " needs the device's point last";
    GameObject* o = objectAt(p);
    if (!o) return refused("no device there");
    if (what == "use") {
        // The item in hand used on the device, as the use action does when the device takes it.
        ItemType t = ItemType::None;
        if (a.size() != 5 || !item(a[1], t)) return "mp-act use needs ITEM X Y Z";
        // Each branch asks for both the device and an item it takes, so a purifier offered a
        // potato falls through to the last refusal. The state is tested inside the branch, which
        // lets a busy device be told apart from a wrong item.
        if (auto* w = o->getComponent<WaterPurifier>(); w && t == ItemType::SaltWaterMug) {
            if (w->state != WaterPurifierState::Empty) return refused("the purifier is busy");
            w->startPurifier(true);
        } else if (auto* c = o->getComponent<Cooker>();
                   c && (t == ItemType::CodFish || t == ItemType::Potato || t == ItemType::TenchFish)) {
            if (c->state != CookerState::Empty) return refused("the cooker is busy");
            c->startCooking(t, true);
        } else if (auto* s = o->getComponent<SeedBox>(); s && t == ItemType::Potato) {
            if (s->getFreeSlots() == 0) return refused("the seed box is full");
            s->addSeed(ItemType::Potato, true);
        } else if (auto* b = o->getComponent<PalmBox>(); b && t == ItemType::Seeds) {
            if (b->state != PalmBoxState::Empty) return refused("a tree grows there");
            b->startGrowing(true);
        } else {
            return refused("it does not take that");
        }
        return "";
    }
    if (what == "tap") {
        if (a.size() != 4) return "mp-act tap needs X Y Z";
        // The first of these components found on the object gets the tap, and the others are not
        // asked.
        if (auto* w = o->getComponent<WaterPurifier>())
            w->OnClicked3DText();
        else if (auto* c = o->getComponent<Cooker>())
            c->OnClicked3DText();
        else if (auto* s = o->getComponent<SeedBox>())
            s->OnClicked3DText();
        else
            return refused("nothing to tap");
        return "";
    }
    if (what == "chop") {
        if (a.size() != 4) return "mp-act chop needs X Y Z";
        // An object that is no palm box is left alone, without a refusal in the log.
        if (auto* b = o->getComponent<PalmBox>()) b->onAxeHit(true);
        return "";
    }
    if (what == "chest-add" || what == "chest-take") {
        ItemType t = ItemType::None;
        int n = 0;
        if (a.size() != 6 || !item(a[1], t) || !argIntIn(a[2], 1, 1000, n, e))
            return "mp-act " + what + " needs ITEM COUNT X Y Z";
        Chest* c = o->getComponent<Chest>();
        if (!c) return refused("no chest there");
        if (what == "chest-add") {
            // The items are put into the inventory before the chest is asked to take them, so a
            // script need not gather them first.
            InventorySystem::Singleton->addItem(t, n, true);
            c->tryAddItem(t, n);
        } else {
            c->takeItem(t, n);
        }
        return "";
    }
    // Reached only when the last three arguments led to an object; without one the action has
    // already been refused above.
    return "mp-act: unknown action " + what;
}

}  // namespace

void registerNetworkCommands(ScriptRegistry& r) {
    // -1 sets no upper limit, because the count depends on the action and sharedAction checks it.
    // The minimum of 1 is what lets it read a[0] straight away.
    r.add({"mp-act", 1, -1, "ACTION ARGS", [](ScriptContext&, const Args& a) { return sharedAction(a); }});
    ScriptCommand name{"mp-name", 1, 1, "NAME", [](ScriptContext&, const Args& a) -> std::string {
                           UIMultiplayer* mp = nullptr;
                           if (std::string e = multiplayerScreen("mp-name", mp); !e.empty()) return e;
                           // The window is opened before the field is filled, so nothing that
                           // opening does to the field can replace the new name.
                           mp->ShowChangeNameWindow();
                           mp->MultiplayerNameField.text = a[0];
                           mp->TryChangeMultiplayerName();
                           return "";
                       }};
    // Set before the command is added, so that a name with spaces arrives whole as a[0].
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
                   // The search skips the first entry, which stands for a new map, and an empty
                   // list starts at its end so that nothing is skipped past it. With "New map",
                   // "Bay" and "Reef", asking for "Reef" gives 2.
                   const auto at = std::find(opts.begin() + (opts.empty() ? 0 : 1), opts.end(), a[2]);
                   if (at == opts.end()) {
                       // The window opened above is closed again, so a mistyped map does not leave
                       // it in the way of later commands.
                       mp->CloseCreateRoomUI();
                       return "mp-create: the map list has no map " + a[2];
                   }
                   pick = static_cast<int>(at - opts.begin());
               }
               // The choice is written even when no map was named, so one left from an earlier use
               // is not taken over.
               mp->CreateRoomMapList.value = pick;
               mp->TryCreateRoom();
               return "";
           }});
    r.add({"mp-join", 2, 2, "ROOM PASS", [](ScriptContext& c, const Args& a) -> std::string {
               return tapRoom(c, "mp-join", a[0], a[1], true);
           }});
    r.add({"mp-tap", 1, 2, "ROOM [PASS]", [](ScriptContext& c, const Args& a) -> std::string {
               // Without PASS the field is emptied. As the join button is not pressed, the
               // password window is left for later commands.
               return tapRoom(c, "mp-tap", a[0], a.size() > 1 ? a[1] : "", false);
           }});
}

void registerNetworkDump(DumpRegistry& r) {
    r.add("network", [](GameSession&, Json& root) {
        Json n = Json::object();
        NetworkManager* net = NetworkManager::Singleton;
        // In this case `mode` is the only key under "network"; a reader must not count on the
        // others.
        if (!net) {
            // Shared games are off: the manager left the scene.
            n.set("mode", Json("None"));
            root.set("network", std::move(n));
            return;
        }
        n.set("mode", Json(modeName(net->mode)));
        n.set("portTCP", Json(NetworkManager::portTCP));
        n.set("portUDP", Json(NetworkManager::portUDP));
        // Without a connection the keys that depend on it stay in the dump as null, unlike the
        // case above where they are missing.
        const UDPGameConnection* udp = net->udpGame.get();
        n.set("oseq", udp ? Json(udp->oseq) : Json(nullptr));
        n.set("svSeq", udp ? Json(udp->svSeq) : Json(nullptr));
        n.set("unacked", udp ? Json(udp->unsentUpdates.size()) : Json(nullptr));
        n.set("slot", udp ? Json(udp->playerIndex) : Json(nullptr));
        n.set("svTime", Json(UDPGameConnection::svTime));
        n.set("realTime", Json(UDPGameConnection::realTime));
        // Several requests can be under way at once, so this is a list; it is empty when none is.
        Json req = Json::array();
        if (net->tcp_join) req.push(Json("join"));
        // An upload counts from the moment it is being started, before its request exists.
        if (net->tcp_send || net->bStartingMapUpload) req.push(Json("upload"));
        if (net->tcp_getMap) req.push(Json("download"));
        // The room list and room creation requests are held by the window, not by the manager.
        if (UIMultiplayer* mp = UIMultiplayer::Singleton) {
            if (mp->tcp_getRoomsList) req.push(Json("list"));
            if (mp->tcp_createRoom) req.push(Json("create"));
        }
        n.set("requests", std::move(req));
        // Empty slots are skipped, so a place in this list is not a slot number: players in slots
        // 0 and 2 give two entries, and `slot` tells which is which.
        Json avatars = Json::array();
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
        // Nothing is touched in `root`, so "ui" is not created without a game screen.
        if (!ui) return;
        const UIMultiplayer& mp = ui->multiplayer;
        // Entries are added to "ui" and not set in its place, since other sections write there
        // too. This reference is last used before "multiplayer" is added to "ui" below, which
        // could move what it refers to.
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
        Json rooms = Json::array();
        // These are the texts the entries show, whereas mp-join and mp-tap compare ROOM with
        // info.name.
        for (const ServerItem& e : mp.UIServerList)
            rooms.push(Json(e.TxtName.text));
        m.set("rooms", std::move(rooms));
        m.set("nameField", Json(mp.MultiplayerNameField.text));
        m.set("roomNameField", Json(mp.MultiplayerRoomNameField.text));
        m.set("mapList", [&] {
            Json l = Json::array();
            for (const std::string& o : mp.CreateRoomMapList.options)
                l.push(Json(o));
            return l;
        }());
        // The number is an index into `mapList`, with 0 for a new map.
        m.set("mapChoice", Json(mp.CreateRoomMapList.value));
        m.set("chosenMapName", Json(mp.chosenMapName));
        m.set("joining",
              mp.lastClickedServerItem ? Json(mp.lastClickedServerItem->info.name) : Json(nullptr));
        root["ui"].set("multiplayer", std::move(m));
    });
}
