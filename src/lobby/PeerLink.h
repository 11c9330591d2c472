#pragma once
// The host-to-host channel of a lobby fleet. A front (a host that takes the lobby port) hands a
// create or a join for a room that another host holds, or is to hold, to that host, and passes its
// answer back to the game as it came. One request per connection, on a port that only the fleet's
// hosts should reach; it takes connections only from the addresses of hosts in the directory.
//
//   request  "DWHH", u8 version (1), u8 kind (1 create, 2 join), u32 the game's IPv4 address,
//            i32 room port (create: the one the directory reserved; join: where it lists the room),
//            u8 name length, u8 password length, the name, the password       16 + name + password
//   answer   u8 how the request ended (an Outcome), then the lobby reply for the game
//
// Integers little-endian. The password travels as the game sent it (the game's own protocol sends
// it in the clear too), so the channel belongs on a network of the operator's own.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace asio {
class io_context;
}

namespace lobby {

struct PeerRequest {
    enum class Kind : uint8_t { Create = 1, Join = 2 };
    Kind kind = Kind::Join;
    uint32_t clientIp = 0;
    int32_t port = 0;
    std::string name, password;
};

constexpr size_t kPeerHeaderSize = 16;
constexpr size_t kMaxPeerRequest = kPeerHeaderSize + 255 + 255;

// Names and passwords longer than 255 bytes are cut (the lobby refuses longer ones first).
std::vector<uint8_t> encodePeerRequest(const PeerRequest& r);
// How many bytes the request at the start of `bytes` takes: 0 while that is not known yet, -1
// when they are no request.
int peerRequestLength(std::span<const uint8_t> bytes);
// The request of exactly that many bytes; nothing when they are no request.
std::optional<PeerRequest> decodePeerRequest(std::span<const uint8_t> bytes);

struct PeerAnswer {
    uint8_t outcome = 0;
    std::vector<uint8_t> reply;
};

class PeerServer {
public:
    using Reply = std::function<void(PeerAnswer)>;
    // `answer` may call its reply from any thread, once. `pick` chooses the loop a connection
    // lives on; `trusted` says whether an address may use the channel.
    using Answer = std::function<void(PeerRequest&, Reply)>;
    PeerServer(asio::io_context& acceptIo, std::function<asio::io_context&()> pick,
               std::function<bool(uint32_t)> trusted, Answer answer, int64_t timeoutMs);
    ~PeerServer();
    PeerServer(const PeerServer&) = delete;
    PeerServer& operator=(const PeerServer&) = delete;

    // Listens on `address` (IPv4) and `port` (0: any free one); throws std::runtime_error when it
    // cannot. Returns the port.
    int start(const std::string& address, int port);
    // From the accepting loop's thread, or once the loops have stopped.
    void stop();
    uint64_t refused() const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

// Sends `request` to the host at `peer` ("ADDR:PORT"), from `fromIp` (the address this host is
// known by in the directory; empty: the system's choice), and hands its answer to `done` on `io`'s
// thread: nothing when it did not come whole within `timeoutMs`.
void askPeer(asio::io_context& io, const std::string& fromIp, const std::string& peer,
             std::vector<uint8_t> request, int64_t timeoutMs,
             std::function<void(std::optional<PeerAnswer>)> done);

}  // namespace lobby
