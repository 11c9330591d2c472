#pragma once
// A stand-in for a bad network between the games and the lobby, for tests. It listens on one
// loopback address at a set of ports and forwards each to the same port of another address: TCP
// faithfully (the lobby requests, the map upload and download), UDP with seeded loss, duplicates
// and reordering in both directions. Everything runs on one thread inside the test process,
// stopped by the destructor.
//
// The lobby lets a UDP slot go only to an IP address that fetched or sent the room's map; the
// proxy sends both kinds from one address (the target's own), so what the lobby sees matches.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace nettest {

struct LossSettings {
    double drop = 0.2;       // share of datagrams lost
    double duplicate = 0.1;  // share of those kept that arrive twice
    double reorder = 0.2;    // share held back 20 to 80 ms, so that later ones overtake them
};

class UdpLossProxy {
public:
    // Listens on `listenIp` at every port of `tcpPorts` (TCP) and `udpPorts` (UDP) and forwards
    // to `targetIp` at the same port. Throws when a port cannot be taken.
    UdpLossProxy(std::string listenIp, std::string targetIp, const std::vector<int>& tcpPorts,
                 const std::vector<int>& udpPorts, uint32_t seed, LossSettings loss = {});
    ~UdpLossProxy();
    UdpLossProxy(const UdpLossProxy&) = delete;
    UdpLossProxy& operator=(const UdpLossProxy&) = delete;

    // From now on every datagram is forwarded once and at once (those already held still go).
    void heal();
    void setLoss(LossSettings loss);

    struct Counts {
        uint64_t forwarded = 0, dropped = 0, duplicated = 0, delayed = 0, tcpConnections = 0;
    };
    Counts counts() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::thread thread_;
};

}  // namespace nettest
