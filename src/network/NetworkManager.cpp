#include "network/NetworkManager.h"

#include <utility>

#include "core/DataSystem.h"
#include "core/ports/Notices.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/LocalFiles.h"
#include "engine/StaticReset.h"
#include "engine/Tr.h"
#include "formats/map/MapFormat.h"
#include "items/ItemSystem.h"
#include "network/NetworkSettings.h"
#include "persistence/MapSystem.h"

namespace {
ISharedGameScreens gNoScreens;
ISharedGameScreens* gScreens = nullptr;

ISharedGameScreens& screens() {
    return gScreens ? *gScreens : gNoScreens;
}

const StaticReset kReset([] {
    NetworkManager::portTCP = -1;
    NetworkManager::portUDP = -1;
    gScreens = nullptr;
});

void log(const std::string& line) {
    debugLog().debug(line);
}

// Where every hook starts: nothing at all in a single-player game, a line when a shared game is
// marked but its connection is missing.
UDPGameConnection* hookTarget(const NetworkManager& m, const char* hook) {
    if (m.mode == NetworkMode::None) return nullptr;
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

NetworkManager::~NetworkManager() {
    ports::uninstallSharedGame(this);
}

void NetworkManager::installScreens(ISharedGameScreens* s) {
    gScreens = s;
}

void NetworkManager::remapRefs(const RefRemap& m) {
    m.remap(pfb_netPlayer);
}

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
            const bool play = tcp_getMap->state == RoomRequestState::Ready && tcp_getMap->bMapDataReady;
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

void NetworkManager::RememberPorts(int tcp, int udp) {
    portTCP = tcp;
    portUDP = udp;
}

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
    udpGame = std::make_unique<UDPGameConnection>(NetworkSettings::MASTER_IP, portUDP, pfb_netPlayer.get());
    udpGame->setupUDPClient();
}

bool NetworkManager::isMultiplayerGameActive() const {
    return mode != NetworkMode::None;
}

bool NetworkManager::hasNetworkActivity() const {
    return bStartingMapUpload || tcp_join || tcp_send || tcp_getMap || mode != NetworkMode::None;
}

bool NetworkManager::isAutoSaveEnabled() const {
    const bool live = !removedItself_ && !isDestroyed();
    return !(live && mode == NetworkMode::RoomGuest);
}

// ---------------------------------------------------------------------------------------------
// The hooks

void NetworkManager::onLocalPlayerBuild(BuildableType type, int32_t x, int32_t y, int32_t z,
                                        int32_t rotIndex) {
    if (UDPGameConnection* u = hookTarget(*this, "onLocalPlayerBuild"))
        u->onLocalPlayerBuild(type, x, y, z, rotIndex);
}
void NetworkManager::onLocalPlayerDestroyedBuildable(const Buildable& b) {
    if (UDPGameConnection* u = hookTarget(*this, "onLocalPlayerDestroyedBuildable"))
        u->onLocalPlayerDestroyedBuildable(b);
}
void NetworkManager::onLocalPlayerPlacedItem(ItemType t, const Vec3& pos, const Quat& rot) {
    if (UDPGameConnection* u = hookTarget(*this, "onLocalPlayerPlacedItem"))
        u->onLocalPlayerPlacedItem(t, pos, rot);
}
void NetworkManager::onLocalPlayerDestroyedObject(ItemType t, const Vec3& pos) {
    if (UDPGameConnection* u = hookTarget(*this, "onLocalPlayerDestroyedObject"))
        u->onLocalPlayerDestroyedObject(t, pos);
}
void NetworkManager::onLocalPlayerStartedPurifier(WaterPurifier& p) {
    if (UDPGameConnection* u = hookTarget(*this, "onLocalPlayerStartedPurifier"))
        u->onLocalPlayerStartedPurifier(p);
}
void NetworkManager::onWaterTakenFromPuri(WaterPurifier& p) {
    if (UDPGameConnection* u = hookTarget(*this, "onWaterTakenFromPuri")) u->onWaterTakenFromPuri(p);
}
void NetworkManager::onLocalPlayerStartedCooker(Cooker& c, ItemType food) {
    if (UDPGameConnection* u = hookTarget(*this, "onLocalPlayerStartedCooker"))
        u->onLocalPlayerStartedCooker(c, food);
}
void NetworkManager::onFoodTakenFromCooker(Cooker& c) {
    if (UDPGameConnection* u = hookTarget(*this, "onFoodTakenFromCooker")) u->onFoodTakenFromCooker(c);
}
void NetworkManager::onLocalPlayerAddedSeed(SeedBox& s) {
    if (UDPGameConnection* u = hookTarget(*this, "onLocalPlayerAddedSeed")) u->onLocalPlayerAddedSeed(s);
}
void NetworkManager::onLocalPlayerTakenPlantsFromSeedBox(SeedBox& s, bool slot0, bool slot1, bool slot2) {
    if (UDPGameConnection* u = hookTarget(*this, "onLocalPlayerTakenPlantsFromSeedBox"))
        u->onLocalPlayerTakenPlantsFromSeedBox(s, slot0, slot1, slot2);
}
void NetworkManager::onLocalPlayerPlantedPalm(PalmBox& p) {
    if (UDPGameConnection* u = hookTarget(*this, "onLocalPlayerPlantedPalm")) u->onLocalPlayerPlantedPalm(p);
}
void NetworkManager::onLocalPlayerDestroyedTree(PalmBox& p) {
    if (UDPGameConnection* u = hookTarget(*this, "onLocalPlayerDestroyedTree"))
        u->onLocalPlayerDestroyedTree(p);
}
void NetworkManager::onLocalPlayerTryAddItemToChest(Chest& c, ItemType t, int count) {
    if (UDPGameConnection* u = hookTarget(*this, "onLocalPlayerTryAddItemToChest"))
        u->onLocalPlayerTryAddItemToChest(c, t, count);
}
void NetworkManager::onLocalPlayerTryTakeItemFromChest(Chest& c, ItemType t, int count) {
    if (UDPGameConnection* u = hookTarget(*this, "onLocalPlayerTryTakeItemFromChest"))
        u->onLocalPlayerTryTakeItemFromChest(c, t, count);
}
void NetworkManager::onLocalPlayerPickedUpItem(Item& it) {
    if (UDPGameConnection* u = hookTarget(*this, "onLocalPlayerPickedUpItem"))
        u->onLocalPlayerPickedUpItem(it);
}
void NetworkManager::onItemAttachedToHook(HookLogic& h, Item& it) {
    if (UDPGameConnection* u = hookTarget(*this, "onItemAttachedToHook")) u->onItemAttachedToHook(h, it);
}
// These three travel in every datagram rather than as records; the hooks only say so.
void NetworkManager::onChangedActiveItem(ItemType t) {
    if (hookTarget(*this, "onChangedActiveItem")) log("UDP Game: item " + std::string(itemTypeName(t)));
}
void NetworkManager::onActiveBuildableChange(BuildableType t) {
    if (hookTarget(*this, "onActiveBuildableChange"))
        log("UDP Game: builddable type change " + std::string(buildableTypeName(t)));
}
void NetworkManager::onActiveBuildablePositionChange(BuildableType t) {
    if (hookTarget(*this, "onActiveBuildablePositionChange"))
        log("UDP Game: builddable pos change " + std::string(buildableTypeName(t)));
}
