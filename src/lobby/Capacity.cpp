/*
 * Reads what the host offers and turns it into the lobby's limits. The facts travel in a plain
 * struct, so the sizing itself makes no system calls. It settles threads, rooms, room ports and
 * connections in that order, since later steps use the figures of earlier ones.
 */
#include "lobby/Capacity.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "lobby/LobbyServer.h"

namespace lobby {

HostFacts readHost() {
    HostFacts h;
    // hardware_concurrency may return 0 when the count is unknown.
    h.cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
    if (pages > 0 && page > 0) h.memoryBytes = static_cast<uint64_t>(pages) * static_cast<uint64_t>(page);
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) == 0) {
        if (r.rlim_cur < r.rlim_max) {
            rlimit raised = r;
            raised.rlim_cur = r.rlim_max;
            // If raising fails, r keeps the old soft limit, so fdLimit is what the process really
            // has.
            if (setrlimit(RLIMIT_NOFILE, &raised) == 0) r = raised;
        }
        // Beyond a million the server would run out of something else first.
        h.fdLimit = r.rlim_cur == RLIM_INFINITY ? 1u << 20 : std::min<uint64_t>(r.rlim_cur, 1u << 20);
    }
    return h;
}

std::vector<std::string> sizeToHost(LobbyConfig& c, const HostFacts& h) {
    std::vector<std::string> notes;
    if (c.threads <= 0) c.threads = std::max(1, h.cores);
    const bool rangeGiven = c.roomPortFirst > 0;
    const int rangeSize = rangeGiven ? c.roomPortLast - c.roomPortFirst + 1 : 65535 - kFirstRoomPort + 1;
    if (c.maxRooms <= 0) {
        // With 4 threads this is 4,000 rooms; 1 GiB of memory allows 512 MiB / 256 KiB = 2,048 and
        // the default ports 12,768, so 2,048 is taken.
        int64_t rooms = static_cast<int64_t>(kRoomsPerLoop) * c.threads;
        if (h.memoryBytes > 0)
            rooms = std::min<int64_t>(rooms, std::max<uint64_t>(1, h.memoryBytes / 2 / kRoomBytes));
        rooms = std::min<int64_t>(rooms, rangeGiven ? rangeSize : kLastDefaultRoomPort - kFirstRoomPort + 1);
        c.maxRooms = static_cast<int>(rooms);
    } else if (c.maxRooms > rangeSize) {
        notes.push_back("--max-rooms " + std::to_string(c.maxRooms) + " is more than the " +
                        std::to_string(rangeSize) + " room ports: " + std::to_string(rangeSize) + " rooms");
        c.maxRooms = rangeSize;
    }
    const int64_t fds = static_cast<int64_t>(h.fdLimit) - kReservedFds;
    if (fds < 2 + kMinConnections)
        throw std::runtime_error("the file descriptor limit (" + std::to_string(h.fdLimit) +
                                 ") is too low for even one room; raise it (ulimit -n, LimitNOFILE=)");
    // Connections keep a quarter of the descriptors (rooms hold theirs for as long as they live).
    const int64_t forConnections = std::max<int64_t>(kMinConnections, fds / 4);
    // Each room takes two descriptors. With a limit of 1,024, fds is 960 and connections keep 240,
    // so (960 - 240) / 2 = 360 rooms fit; the check above guarantees at least one.
    if (2 * static_cast<int64_t>(c.maxRooms) + forConnections > fds) {
        const int rooms = static_cast<int>((fds - forConnections) / 2);
        notes.push_back("the file descriptor limit (" + std::to_string(h.fdLimit) + ") holds " +
                        std::to_string(rooms) + " rooms, not " + std::to_string(c.maxRooms) +
                        ": raise it (ulimit -n, LimitNOFILE=) for more");
        c.maxRooms = rooms;
    }
    // Comes after the last change to maxRooms, so that the range has exactly one port per room:
    // 360 rooms get 20000 to 20359.
    if (!rangeGiven) {
        c.roomPortFirst = kFirstRoomPort;
        c.roomPortLast = kFirstRoomPort + c.maxRooms - 1;
    }
    // Never below forConnections, because maxRooms was cut to leave that many.
    const int64_t spare = fds - 2 * static_cast<int64_t>(c.maxRooms);
    if (c.maxConnections <= 0) {
        c.maxConnections = static_cast<int>(spare);
    } else if (c.maxConnections > spare) {
        notes.push_back("the file descriptor limit (" + std::to_string(h.fdLimit) + ") leaves room for " +
                        std::to_string(spare) + " connections beside " + std::to_string(c.maxRooms) +
                        " rooms, not " + std::to_string(c.maxConnections));
        c.maxConnections = static_cast<int>(spare);
    }
    return notes;
}

}  // namespace lobby
