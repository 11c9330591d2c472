#pragma once
// The lobby's limits sized to the host it runs on, where the operator left them open:
//  - event loops: one per core;
//  - rooms: 1,000 per event loop (one core was measured relaying for 1,600 to 2,000 rooms of
//    eight players), no more than half the memory holds at 256 KiB a room, and no more than the
//    room port range has ports;
//  - room ports: from 20000 up, one per room, below 32768 (where Linux's ephemeral ports begin);
//  - connections: what the file descriptors leave once every room has its two (TCP and UDP) and a
//    reserve is kept for the process itself, and at least a quarter of them (rooms are fewer
//    where the descriptors are few).
// The soft file descriptor limit is raised to the hard one first. A limit set on the command line
// that the descriptors cannot hold is lowered to what they can, and said so.
#include <cstdint>
#include <string>
#include <vector>

namespace lobby {

struct LobbyConfig;

struct HostFacts {
    int cores = 1;
    uint64_t memoryBytes = 0;
    uint64_t fdLimit = 1024;  // the soft limit, once raised
};

constexpr int kRoomsPerLoop = 1000;
constexpr uint64_t kRoomBytes = 256 * 1024;
constexpr int kFirstRoomPort = 20000;
constexpr int kLastDefaultRoomPort = 32767;
// Descriptors kept for the process: its event loops' own, the standard streams, the metrics
// endpoint's connections, the lobby port.
constexpr int kReservedFds = 64;
constexpr int kMinConnections = 64;

// Raises the soft RLIMIT_NOFILE to the hard limit and reads the rest.
HostFacts readHost();

// Fills what `c` leaves at 0 and lowers what does not fit; one line per limit lowered. Throws
// std::runtime_error when the descriptors cannot hold even one room and a few connections.
std::vector<std::string> sizeToHost(LobbyConfig& c, const HostFacts& h);

}  // namespace lobby
