#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/UdpSocket.h"
#include "formats/wire/Datagrams.h"
#include "kinds/BuildableType.h"
#include "kinds/ItemType.h"
#include "network/NetworkedPlayersSystem.h"

class Buildable;
class Chest;
class Cooker;
class GameObject;
class HookLogic;
class Item;
class PalmBox;
class SeedBox;
class WaterPurifier;

// One queued local change, kept until the relay acknowledges its sequence.
struct Build {
    wire::UpdateType ut = wire::UpdateType::BuildNew;
    int32_t buildSequence = 0;
    BuildableType type = BuildableType::Bad;
    ItemType iType = ItemType::None;
    Vec3 pos{0};
    Quat rot{1, 0, 0, 0};
    uint8_t flags = 0;
    int32_t x = 0, y = 0, z = 0;
    int32_t rotIndex = 0;
};

// The game connection of a shared game: ten datagrams a second to the room's relay with this
// player's pose and every change not yet acknowledged; one datagram in per frame with the clock,
// the other players and the room's numbered changes, applied as remote actions.
class UDPGameConnection {
public:
    static constexpr float packetDelay = 0.1f;

    std::string IP;
    int port = 0;
    float timeUntilNextPacket = 0.f;
    NetworkedPlayersSystem ps;
    std::vector<Build> unsentUpdates;  // oldest first
    int32_t oseq = 1;
    int32_t svSeq = 0;
    int32_t playerIndex = 0;
    // Shared by every connection: the last server clock and this game's estimate of it (ms).
    static inline int32_t svTime = 0;
    static inline int32_t realTime = 0;

    // `avatarTemplate` is what remote players look like (NetworkManager::pfb_netPlayer).
    UDPGameConnection(std::string ip, int port, GameObject* avatarTemplate);
    ~UDPGameConnection();
    UDPGameConnection(const UDPGameConnection&) = delete;
    UDPGameConnection& operator=(const UDPGameConnection&) = delete;

    void setupUDPClient();
    // Once a frame, in this order. `dt` is the frame time in seconds.
    void receivePackets(float dt);
    void sendPacket(float dt);
    // Goodbye datagram, socket closed, avatars freed.
    void shutdownGame();

    // Applies one whole relay datagram as it arrived (receivePackets reads the socket and calls
    // this); exposed so that the rules can be tried on exact bytes.
    void processDatagram(std::span<const uint8_t> bytes);
    // The next outgoing datagram built from the live game state (what sendPacket sends). It
    // never exceeds wire::kMaxDatagramSize: the oldest waiting changes that fit go first, the
    // rest wait for later datagrams.
    std::vector<uint8_t> buildDatagram() const;
    // This player's pose and tool as the datagram carries it.
    wire::PlayerPose localPose() const;
    // Puts every drifting floating item where the shared clock says it is (called every frame
    // by receivePackets; a shared game's debris does not move by itself).
    static void moveFloatingItemsByClock();

    // The local changes, as the shared-game hooks report them.
    void onLocalPlayerBuild(BuildableType type, int32_t x, int32_t y, int32_t z, int32_t rotIndex);
    void onLocalPlayerDestroyedBuildable(const Buildable& b);
    void onLocalPlayerPlacedItem(ItemType t, const Vec3& pos, const Quat& rot);
    void onLocalPlayerDestroyedObject(ItemType t, const Vec3& pos);
    void onLocalPlayerStartedPurifier(WaterPurifier& p);
    void onWaterTakenFromPuri(WaterPurifier& p);
    void onLocalPlayerStartedCooker(Cooker& c, ItemType food);
    void onFoodTakenFromCooker(Cooker& c);
    void onLocalPlayerAddedSeed(SeedBox& s);
    void onLocalPlayerTakenPlantsFromSeedBox(SeedBox& s, bool slot0, bool slot1, bool slot2);
    void onLocalPlayerPlantedPalm(PalmBox& p);
    void onLocalPlayerDestroyedTree(PalmBox& p);
    void onLocalPlayerTryAddItemToChest(Chest& c, ItemType t, int count);
    void onLocalPlayerTryTakeItemFromChest(Chest& c, ItemType t, int count);
    void onLocalPlayerPickedUpItem(Item& it);
    void onItemAttachedToHook(HookLogic& h, Item& it);
    void scheduleNextUpdate(Build b);

    const UdpSocket& socket() const { return client_; }

private:
    void applyRecord(const wire::UpdateRecord& r);
    void packetError(const std::string& message, size_t at, size_t size);

    UdpSocket client_;
    std::vector<uint8_t> recvBuf_;
};
