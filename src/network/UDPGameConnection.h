#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/UdpSocket.h"
#include "formats/wire/Datagrams.h"
#include "kinds/BuildableType.h"
#include "kinds/InventorySlot.h"
#include "kinds/ItemType.h"
#include "network/NetworkedPlayersSystem.h"

class GameObject;

// One change of the shared world: a local one queued until the relay acknowledges its sequence,
// or one the relay sent, about to be applied.
struct Build {
    wire::UpdateType ut = wire::UpdateType::BuildNew;
    int32_t buildSequence = 0;
    BuildableType type = BuildableType::Bad;
    ItemType iType = ItemType::None;
    Vec3 pos{0};
    Quat rot{1, 0, 0, 0};
    uint8_t flags = 0;
    int32_t x = 0, y = 0, z = 0;
    // The rotation of an element; the count of a chest move or of items given or taken; the
    // spawn id of a floating item.
    int32_t rotIndex = 0;
    // ChestState only: the chest's stacks as the relay sent them.
    std::vector<InventorySlot> slots;
};

// A change as the wire carries it, and back: the one place where the two meet.
wire::UpdateRecord toRecord(const Build& b);
Build fromRecord(const wire::UpdateRecord& r);

// The game connection of a shared game: ten datagrams a second to the room's relay with this
// player's pose and every change not yet acknowledged; one datagram in per frame with the clock,
// the other players and the room's numbered changes, each applied by the handler of its kind.
class UDPGameConnection {
public:
    static constexpr float packetDelay = 0.1f;
    // Without a datagram from the relay for this long, the lobby is taken to be gone.
    static constexpr float kLobbyLostSeconds = 10.f;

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

    // Numbers a local change and queues it until the relay acknowledges it.
    void scheduleNextUpdate(Build b);

    // Applies one whole relay datagram as it arrived (receivePackets reads the socket and calls
    // this); exposed so that the rules can be tried on exact bytes.
    void processDatagram(std::span<const uint8_t> bytes);
    // Applies one change the relay sent, by the handler of its kind. What the world's rules do
    // not allow (a kind that is no kind, a place far from the raft, a chest as food) is dropped.
    void applyRecord(const Build& b);
    // The next outgoing datagram built from the live game state (what sendPacket sends). It
    // never exceeds wire::kMaxDatagramSize: the oldest waiting changes that fit go first, the
    // rest wait for later datagrams.
    std::vector<uint8_t> buildDatagram() const;
    // This player's pose and tool as the datagram carries it.
    wire::PlayerPose localPose() const;
    // Puts every drifting floating item where the shared clock says it is (called every frame
    // by receivePackets; a shared game's debris does not move by itself).
    static void moveFloatingItemsByClock();

    // Seconds (of real time) since the relay's last datagram, or since the connection opened.
    float quietSeconds() const { return quiet_; }
    // True while a change the relay sent is being applied: whatever gameplay reports meanwhile
    // is that change, not one of this player's.
    static bool applyingRemote();

    const UdpSocket& socket() const { return client_; }

private:
    void packetError(const std::string& message, size_t at, size_t size);

    UdpSocket client_;
    std::vector<uint8_t> recvBuf_;
    float quiet_ = 0.f;
};
