// The game's UDP socket against plain loopback sockets: one peer, never a wait, strangers dropped.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <optional>
#include <vector>

#include "engine/UdpSocket.h"
#include "support/LoopbackSocket.h"

namespace {

// A bound loopback socket on a port the system picks.
struct Peer : LoopbackSocket {
    Peer() : LoopbackSocket(SOCK_DGRAM) {}
};

// The socket's next datagram, polling for up to two seconds.
std::optional<std::vector<uint8_t>> next(UdpSocket& s, size_t bufSize = 256) {
    std::vector<uint8_t> buf(bufSize);
    for (int i = 0; i < 200; ++i) {
        if (auto n = s.receive(buf)) return std::vector<uint8_t>(buf.begin(), buf.begin() + *n);
        ::usleep(10000);
    }
    return std::nullopt;
}

}  // namespace

TEST(UdpSocket, RefusesWhatIsNoIPv4AddressOrPort) {
    UdpSocket s;
    EXPECT_FALSE(s.open("lobby.example", 20000));
    EXPECT_FALSE(s.error().empty());
    EXPECT_FALSE(s.open("127.0.0.1", 0));
    EXPECT_FALSE(s.open("127.0.0.1", 70000));
    EXPECT_FALSE(s.isOpen());
    const std::array<uint8_t, 1> one{7};
    EXPECT_FALSE(s.send(one));
}

TEST(UdpSocket, TalksToItsPeerAndDropsEveryoneElse) {
    Peer peer, stranger;
    UdpSocket s;
    ASSERT_TRUE(s.open("127.0.0.1", peer.port)) << s.error();
    std::array<uint8_t, 64> buf{};
    // Nothing waits: the call comes back at once with nothing.
    EXPECT_FALSE(s.receive(buf).has_value());

    const std::vector<uint8_t> hello{1, 2, 3, 4, 5};
    ASSERT_TRUE(s.send(hello));
    EXPECT_GT(s.localPort(), 0);
    sockaddr_in me{};
    EXPECT_EQ(peer.receive(me), hello);
    EXPECT_EQ(ntohs(me.sin_port), s.localPort());

    stranger.sendTo({9, 9}, me);
    peer.sendTo({4, 2}, me);
    EXPECT_EQ(next(s), (std::vector<uint8_t>{4, 2}));

    // One too large for the buffer is dropped whole, not handed on cut short.
    peer.sendTo(std::vector<uint8_t>(300, 1), me);
    peer.sendTo({6}, me);
    EXPECT_EQ(next(s), (std::vector<uint8_t>{6}));

    s.close();
    EXPECT_FALSE(s.isOpen());
    EXPECT_FALSE(s.receive(buf).has_value());
}
