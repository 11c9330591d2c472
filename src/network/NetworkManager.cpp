#include "network/NetworkManager.h"

#include <utility>

#include "building/Buildable.h"
#include "core/DataSystem.h"
#include "core/ports/Notices.h"
#include "devices/Chest.h"
#include "devices/Cooker.h"
#include "devices/PalmBox.h"
#include "devices/SeedBox.h"
#include "devices/WaterPurifier.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/LocalFiles.h"
#include "engine/StaticReset.h"
#include "engine/Tr.h"
#include "formats/map/MapCodec.h"
#include "formats/map/MapFormat.h"
#include "items/Item.h"
#include "items/ItemSystem.h"
#include "network/NetworkSettings.h"
#include "persistence/MapSystem.h"
#include "rules/WorldRules.h"

namespace {
// Stands in while no screens are installed; its methods do nothing, so callers of screens() need
// no null test.
ISharedGameScreens gNoScreens;
ISharedGameScreens* gScreens = nullptr;

ISharedGameScreens& screens() {
    return gScreens ? *gScreens : gNoScreens;
}

// Puts back the state that no manager instance owns: both ports to -1, meaning not known yet, and
// the borrowed screens pointer to null.
const StaticReset kReset([] {
    NetworkManager::portTCP = -1;
    NetworkManager::portUDP = -1;
    gScreens = nullptr;
});

void log(const std::string& line) {
    debugLog().debug(line);
}

// Said when the lobby has gone quiet: to the room's owner, who plays on alone on its own map, and
// to a guest, whose copy of the owner's map goes with the room.
const char* const kLobbyLostOwner = N_("与服务器的连接断开了。\n你现在独自在自己的地图上玩。");
const char* const kLobbyLostGuest = N_("与服务器的连接断开了。\n房间的地图已关闭。");

// What is wrong with a room's map as a guest downloads it (the reply's 8-byte header first),
// or nothing: the same damage check as a map file of the player's own, and the limits of a
// shared world.
std::string downloadProblem(std::span<const uint8_t> reply) {
    if (reply.size() < 8) return "no map in the reply";
    const MapFileCheck check = checkMapFile(reply.subspan(8));
    if (check.damaged()) return check.damage;
    return rules::sharedMapProblem(check.read.map);
}

// Where every hook starts: nothing at all in a single-player game, nor for what the game does
// while it applies a change the relay sent (that change is not this player's to send); a line
// when a shared game is marked but its connection is missing.
UDPGameConnection* hookTarget(const NetworkManager& m, const char* hook) {
    if (m.mode == NetworkMode::None || UDPGameConnection::applyingRemote()) return nullptr;
    if (!m.udpGame) {
        log(std::string(hook) + ": udp connection does not exist!");
        return nullptr;
    }
    return m.udpGame.get();
}
}  // namespace

NetworkManager::NetworkManager() = default;

// A copy takes the scene's settings only; requests and connections belong to one live manager.
NetworkManager::NetworkManager(const NetworkManager& o)
    : ComponentT<NetworkManager>(o),
      SceneSingleton<NetworkManager>(o),
      ISharedGame(o),
      pfb_netPlayer(o.pfb_netPlayer) {}

// Runs for managers that never installed themselves too, such as a copy that was not started or
// one that found shared games off, so uninstalling has to tolerate that.
NetworkManager::~NetworkManager() {
    ports::uninstallSharedGame(this);
}

void NetworkManager::installScreens(ISharedGameScreens* s) {
    gScreens = s;
}

// The one Ref this class holds; a further Ref member needs a line here and, if it is a scene
// setting, one in the copy constructor.
void NetworkManager::remapRefs(const RefRemap& m) {
    m.remap(pfb_netPlayer);
}

// Either the static flag or a stored preference of exactly 1 switches shared games on; without a
// stored value the preference counts as 0. Starting only installs the hooks. No connection is
// opened until a lobby request has succeeded.
void NetworkManager::Start() {
    Singleton = this;
    const bool on = enabled || engine().prefs.getInt(kPrefEnabled, 0) == 1;
    if (!on) {
        // Shared games are off: the component leaves the scene at the end of this frame, and
        // until then every hook finds the mode None.
        removedItself_ = true;
        Destroy(this);
        return;
    }
    ports::installSharedGame(this);
}

// A manager that removed itself in Start leaves quietly. Any other one says goodbye through
// shutdownGame before the connection is freed.
void NetworkManager::OnDestroy() {
    ports::uninstallSharedGame(this);
    if (removedItself_) return;
    log("NetworkManager: Quitting");
    if (udpGame) {
        udpGame->shutdownGame();
        udpGame.reset();
    }
}

void NetworkManager::Update() {
    // The relay keeps its own clock: a paused game (time scale 0) still talks to it in real time.
    const float dt = gameTime().unscaledDeltaTime;
    if (udpGame) {
        udpGame->receivePackets(dt);
        udpGame->sendPacket(dt);
        if (udpGame->quietSeconds() >= UDPGameConnection::kLobbyLostSeconds) lobbyLost();
    }
    if (tcp_join) {
        tcp_join->updateTCP();
        if (tcp_join->state != RoomRequestState::Pending) {
            const std::unique_ptr<TCPRequestJoinRoom> join = std::move(tcp_join);
            if (join->state == RoomRequestState::Ready) {
                RememberPorts(join->roomPortTCP, join->roomPortUDP);
                startDownloadingMap(join->name, join->pass, join->roomPortTCP);
            } else {
                screens().sharedGameFailed();
            }
        }
    }
    if (tcp_send) {
        tcp_send->updateTCP();
        if (tcp_send->state != RoomRequestState::Pending) {
            // The sea is cleared while the request is still held: hasNetworkActivity() then keeps
            // the single-player fresh set from spawning into the shared sea.
            const bool play = tcp_send->state == RoomRequestState::Ready && tcp_send->canLoadMap;
            if (play)
                if (ItemSystem* items = ItemSystem::Singleton) items->resetFloatingItems();
            const std::unique_ptr<TCPSendMapToRoom> send = std::move(tcp_send);
            if (play) {
                screens().loadMapNice(mapToLoad);
                mode = NetworkMode::RoomOwner;
                log("OWNER MODE - starting the networked game mode!");
                startNetworkedGame();
            } else {
                screens().sharedGameFailed();
            }
        }
    }
    if (tcp_getMap) {
        tcp_getMap->updateTCP();
        if (tcp_getMap->state != RoomRequestState::Pending) {
            bool play = tcp_getMap->state == RoomRequestState::Ready && tcp_getMap->bMapDataReady;
            if (play)
                if (const std::string why = downloadProblem(tcp_getMap->received()); !why.empty()) {
                    // A map no honest room hands out: nothing of it reaches the world.
                    log("GUEST: the room's map is damaged (" + why + "), not loading it");
                    play = false;
                }
            if (play)
                if (ItemSystem* items = ItemSystem::Singleton) items->resetFloatingItems();
            const std::unique_ptr<TCPGetMapData> get = std::move(tcp_getMap);
            if (play) {
                // The whole reply: the map reader skips its 8-byte header.
                screens().loadMapNice(std::span<const uint8_t>(get->received()));
                mode = NetworkMode::RoomGuest;
                log("GUEST MODE - starting the networked game mode!");
                startNetworkedGame();
            } else {
                screens().sharedGameFailed();
            }
        }
    }
}

void NetworkManager::lobbyLost() {
    log("UDP: nothing from the lobby for " +
        std::to_string(static_cast<int>(UDPGameConnection::kLobbyLostSeconds)) +
        " s, the shared game is over");
    // The others' avatars go with the connection.
    udpGame->shutdownGame();
    udpGame.reset();
    const bool guest = mode == NetworkMode::RoomGuest;
    mode = NetworkMode::None;
    if (guest) {
        // The owner's map is not the guest's: nothing of it goes on, nothing of it is saved.
        MapSystem::bMapReady = false;
        ports::notices().showNotification(i18n::tr(kLobbyLostGuest));
    } else {
        ports::notices().showNotification(i18n::tr(kLobbyLostOwner));
    }
    screens().sharedGameLost(guest);
}

// Within this class only the join path calls this. For an owner, the caller has to store the
// room's ports before the upload completes, since startNetworkedGame takes portUDP as it finds it.
void NetworkManager::RememberPorts(int tcp, int udp) {
    portTCP = tcp;
    portUDP = udp;
}

// Only creates the request; Update does the talking. A join still pending is dropped and replaced.
void NetworkManager::tryToJoinRoom(const std::string& roomName, const std::string& pass) {
    tcp_join = std::make_unique<TCPRequestJoinRoom>();
    tcp_join->name = roomName;
    tcp_join->pass = pass;
}

void NetworkManager::startUploadingMap(const std::string& saveName, const std::string& roomName, int port) {
    bStartingMapUpload = true;
    mapToLoad = saveName;
    const auto failed = [this](const std::string& line) {
        log(line);
        bStartingMapUpload = false;
        screens().sharedGameFailed();
    };
    std::string name = saveName;
    if (name.empty()) {
        // "New map": a fresh map named after the room, numbered when that name is taken.
        std::string mapName = roomName;
        const DataSystem* ds = DataSystem::Singleton;
        const auto taken = [ds](const std::string& n) { return ds && ds->exists(n + ".sav"); };
        if (taken(mapName)) {
            int n = 0;
            while (taken(mapName + std::to_string(n))) {
                log("Map with index " + std::to_string(n) + "is busy, trying another one");
                ++n;
            }
            mapName += std::to_string(n);
        }
        // A room name comes from the lobby's world: it must make a plain file of the data folder.
        if (mapName.empty() || !MapSystem::isValidMapName(mapName) || !MapSystem::Singleton)
            return failed("startUploadingMap: cannot make a map named " + mapName);
        log("Going to create map " + mapName);
        ports::notices().showNotification(tr("在新地图上开始多人游戏 '{map}'", {{"map", mapName}}));
        mapToLoad = mapName;
        if (!MapSystem::Singleton->API_CreateMap(mapName))
            return failed("startUploadingMap: the map " + mapName + " could not be created");
        name = mapName;
    }
    if (!MapSystem::isValidMapName(name)) return failed("startUploadingMap: refused the map name " + name);
    const std::string path = engine().paths.data(name + ".sav");
    log("startUploadingMap: full path is " + path);
    std::string why;
    std::optional<std::vector<uint8_t>> bytes = localfiles::readLimited(path, mapfile::kMaxMapFileBytes, why);
    if (!bytes) return failed("startUploadingMap: cannot read the map: " + why);
    tcp_send = std::make_unique<TCPSendMapToRoom>(port, std::move(*bytes));
    bStartingMapUpload = false;
}

// The room name plays no part: the room's own TCP port and the password are what the request is
// made from.
void NetworkManager::startDownloadingMap(const std::string& /*roomName*/, const std::string& password,
                                         int port) {
    tcp_getMap = std::make_unique<TCPGetMapData>(port, password);
}

void NetworkManager::startNetworkedGame() {
    if (udpGame) {
        // The relay hears the goodbye before the new connection's first datagram.
        udpGame->shutdownGame();
        udpGame.reset();
    }
    // The relay shares the lobby's address but uses the room's UDP port, not MASTER_PORT.
    udpGame = std::make_unique<UDPGameConnection>(NetworkSettings::MASTER_IP, portUDP, pfb_netPlayer.get());
    udpGame->setupUDPClient();
}

bool NetworkManager::isMultiplayerGameActive() const {
    return mode != NetworkMode::None;
}

// Wider than isMultiplayerGameActive(): during a pending join the mode is still None, so that one
// returns false while this returns true.
bool NetworkManager::hasNetworkActivity() const {
    return bStartingMapUpload || tcp_join || tcp_send || tcp_getMap || mode != NetworkMode::None;
}

// Only a live guest turns autosave off; an owner keeps saving. A manager that has removed itself
// or is destroyed never blocks it, whatever its mode says.
bool NetworkManager::isAutoSaveEnabled() const {
    const bool live = !removedItself_ && !isDestroyed();
    return !(live && mode == NetworkMode::RoomGuest);
}

// ---------------------------------------------------------------------------------------------
// The hooks: each fills the change it reports and queues it.

namespace {
Vec3 positionOf(const Component& c) {
    return c.transform()->position();
}

Build change(wire::UpdateType ut) {
    Build b;
    b.ut = ut;
    return b;
}

Build atDevice(wire::UpdateType ut, const Component& c) {
    Build b = change(ut);
    b.pos = positionOf(c);
    return b;
}
}  // namespace

void NetworkManager::queue(const char* hook, Build b) {
    if (UDPGameConnection* u = hookTarget(*this, hook)) u->scheduleNextUpdate(std::move(b));
}

void NetworkManager::onLocalPlayerBuild(BuildableType type, int32_t x, int32_t y, int32_t z,
                                        int32_t rotIndex) {
    Build b = change(wire::UpdateType::BuildNew);
    b.type = type;
    b.x = x;
    b.y = y;
    b.z = z;
    b.rotIndex = rotIndex;
    queue("onLocalPlayerBuild", b);
}
void NetworkManager::onLocalPlayerDestroyedBuildable(const Buildable& e) {
    Build b = change(wire::UpdateType::BuildRem);
    b.type = e.type;
    b.x = e.gridX;
    b.y = e.gridY;
    b.z = e.gridZ;
    b.rotIndex = e.rotIndex;
    queue("onLocalPlayerDestroyedBuildable", b);
}
void NetworkManager::onLocalPlayerPlacedItem(ItemType t, const Vec3& pos, const Quat& rot) {
    Build b = change(wire::UpdateType::ObjectNew);
    b.iType = t;
    b.pos = pos;
    b.rot = rot;
    queue("onLocalPlayerPlacedItem", b);
}
void NetworkManager::onLocalPlayerDestroyedObject(ItemType t, const Vec3& pos) {
    Build b = change(wire::UpdateType::ObjectRem);
    b.iType = t;
    b.pos = pos;
    queue("onLocalPlayerDestroyedObject", b);
}
void NetworkManager::onLocalPlayerStartedPurifier(WaterPurifier& p) {
    queue("onLocalPlayerStartedPurifier", atDevice(wire::UpdateType::PurifierStart, p));
}
void NetworkManager::onWaterTakenFromPuri(WaterPurifier& p) {
    queue("onWaterTakenFromPuri", atDevice(wire::UpdateType::WaterTakenFromPuri, p));
}
void NetworkManager::onLocalPlayerStartedCooker(Cooker& c, ItemType food) {
    Build b = atDevice(wire::UpdateType::CookerStart, c);
    b.iType = food;
    queue("onLocalPlayerStartedCooker", b);
}
void NetworkManager::onFoodTakenFromCooker(Cooker& c) {
    queue("onFoodTakenFromCooker", atDevice(wire::UpdateType::FoodTakenFromCooker, c));
}
void NetworkManager::onLocalPlayerAddedSeed(SeedBox& s) {
    queue("onLocalPlayerAddedSeed", atDevice(wire::UpdateType::SeedAdded, s));
}
void NetworkManager::onLocalPlayerTakenPlantsFromSeedBox(SeedBox& s, bool slot0, bool slot1, bool slot2) {
    Build b = atDevice(wire::UpdateType::PlantsTakenFromSeedBox, s);
    b.flags = static_cast<uint8_t>((slot0 ? 1 : 0) | (slot1 ? 2 : 0) | (slot2 ? 4 : 0));
    queue("onLocalPlayerTakenPlantsFromSeedBox", b);
}
void NetworkManager::onLocalPlayerPlantedPalm(PalmBox& p) {
    queue("onLocalPlayerPlantedPalm", atDevice(wire::UpdateType::PalmStart, p));
}
void NetworkManager::onLocalPlayerDestroyedTree(PalmBox& p) {
    queue("onLocalPlayerDestroyedTree", atDevice(wire::UpdateType::PalmKilled, p));
}
void NetworkManager::onLocalPlayerTryAddItemToChest(Chest& c, ItemType t, int count) {
    Build b = atDevice(wire::UpdateType::TryToAddItems, c);
    b.iType = t;
    b.rotIndex = count;
    queue("onLocalPlayerTryAddItemToChest", b);
}
void NetworkManager::onLocalPlayerTryTakeItemFromChest(Chest& c, ItemType t, int count) {
    Build b = atDevice(wire::UpdateType::TryToTakeItems, c);
    b.iType = t;
    b.rotIndex = count;
    queue("onLocalPlayerTryTakeItemFromChest", b);
}
void NetworkManager::onLocalPlayerPickedUpItem(Item& it) {
    Build b = change(wire::UpdateType::ItemTaken);
    b.rotIndex = it.spawnTime;
    queue("onLocalPlayerPickedUpItem", b);
}
void NetworkManager::onItemAttachedToHook(HookLogic& /*h*/, Item& it) {
    Build b = change(wire::UpdateType::ItemAttachedToHook);
    b.rotIndex = it.spawnTime;
    queue("onItemAttachedToHook", b);
}
// These three travel in every datagram rather than as records; the hooks only say so, in the
// chatty lines (a preview moving says so every few frames).
void NetworkManager::onChangedActiveItem(ItemType t) {
    if (hookTarget(*this, "onChangedActiveItem"))
        debugLog().trace("UDP Game: item " + std::string(itemTypeName(t)));
}
void NetworkManager::onActiveBuildableChange(BuildableType t) {
    if (hookTarget(*this, "onActiveBuildableChange"))
        debugLog().trace("UDP Game: builddable type change " + std::string(buildableTypeName(t)));
}
void NetworkManager::onActiveBuildablePositionChange(BuildableType t) {
    if (hookTarget(*this, "onActiveBuildablePositionChange"))
        debugLog().trace("UDP Game: builddable pos change " + std::string(buildableTypeName(t)));
}
