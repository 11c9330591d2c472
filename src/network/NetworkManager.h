#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "core/SceneSingleton.h"
#include "core/ports/SharedGame.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "network/ClientTCP.h"
#include "network/UDPGameConnection.h"

class GameObject;

enum class NetworkMode : int32_t { None = 0, RoomOwner = 1, RoomGuest = 2 };

// What the manager asks of the screens above it: the loading screen for a map, the windows to
// close when a shared game could not start. The game screen installs it.
class ISharedGameScreens {
public:
    virtual ~ISharedGameScreens() = default;
    virtual void loadMapNice(const std::string& /*mapName*/) {}
    virtual void loadMapNice(std::span<const uint8_t> /*mapStream*/) {}
    // A join, upload or download failed or timed out.
    virtual void sharedGameFailed() {}
    // The lobby went quiet and the shared game is over; a guest goes back to the menu.
    virtual void sharedGameLost(bool /*backToMenu*/) {}
};

// The one scene component that makes a single-player game a shared one: the lobby requests that
// start it, the game connection that keeps it, and a hook for every local action others must see.
// Unless shared games are switched on (--multiplayer or the options), it takes itself out of the
// scene when it starts and every hook stays silent.
class NetworkManager : public ComponentT<NetworkManager>,
                       public SceneSingleton<NetworkManager>,
                       public ISharedGame {
public:
    // Set from the launch options and the preference before the scene starts.
    static inline bool enabled = false;
    // The preference of the options screen that keeps shared games switched on.
    static constexpr const char* kPrefEnabled = "multiplayer_enabled";

    NetworkMode mode = NetworkMode::None;
    std::unique_ptr<TCPRequestJoinRoom> tcp_join;
    std::unique_ptr<TCPSendMapToRoom> tcp_send;
    std::unique_ptr<TCPGetMapData> tcp_getMap;
    std::string mapToLoad;
    bool bStartingMapUpload = false;
    std::unique_ptr<UDPGameConnection> udpGame;
    Ref<GameObject> pfb_netPlayer;
    static inline int portTCP = -1;
    static inline int portUDP = -1;

    NetworkManager();
    NetworkManager(const NetworkManager& o);
    ~NetworkManager() override;

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void remapRefs(const RefRemap& m) override;

    static void RememberPorts(int tcp, int udp);
    void tryToJoinRoom(const std::string& roomName, const std::string& pass);
    void startUploadingMap(const std::string& saveName, const std::string& roomName, int port);
    void startDownloadingMap(const std::string& roomName, const std::string& password, int port);
    void startNetworkedGame();
    static void installScreens(ISharedGameScreens* s);

    // ISharedGame
    bool isMultiplayerGameActive() const override;
    bool hasNetworkActivity() const override;
    bool isAutoSaveEnabled() const override;
    void onLocalPlayerBuild(BuildableType type, int32_t x, int32_t y, int32_t z, int32_t rotIndex) override;
    void onLocalPlayerDestroyedBuildable(const Buildable& b) override;
    void onLocalPlayerPlacedItem(ItemType t, const Vec3& pos, const Quat& rot) override;
    void onLocalPlayerDestroyedObject(ItemType t, const Vec3& pos);
    void onLocalPlayerStartedPurifier(WaterPurifier& p) override;
    void onWaterTakenFromPuri(WaterPurifier& p) override;
    void onLocalPlayerStartedCooker(Cooker& c, ItemType food) override;
    void onFoodTakenFromCooker(Cooker& c) override;
    void onLocalPlayerAddedSeed(SeedBox& s) override;
    void onLocalPlayerTakenPlantsFromSeedBox(SeedBox& s, bool slot0, bool slot1, bool slot2) override;
    void onLocalPlayerPlantedPalm(PalmBox& p) override;
    void onLocalPlayerDestroyedTree(PalmBox& p) override;
    void onLocalPlayerTryAddItemToChest(Chest& c, ItemType t, int count) override;
    void onLocalPlayerTryTakeItemFromChest(Chest& c, ItemType t, int count) override;
    void onLocalPlayerPickedUpItem(Item& it) override;
    void onItemAttachedToHook(HookLogic& h, Item& it) override;
    void onChangedActiveItem(ItemType t) override;
    void onActiveBuildableChange(BuildableType t) override;
    void onActiveBuildablePositionChange(BuildableType t) override;

private:
    // Queues the change a hook reports, unless the hook has nothing to send it to.
    void queue(const char* hook, Build b);
    // Nothing came from the lobby for a while: the owner plays on alone, a guest leaves.
    void lobbyLost();

    // Shared games were off when it started: it left the scene without a word.
    bool removedItself_ = false;
};
