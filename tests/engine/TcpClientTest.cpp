/*
 * Drives the engine's TCP client against loopback listeners, then checks the command-line options
 * that say where the lobby is. One thread plays both ends, so no socket here may block: until()
 * repeats a step that polls the client and serves the peer until the step reports success or time
 * runs out. The port tests need no fixed number, because each listener takes a free one and the
 * client is told which.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "engine/LaunchOptions.h"
#include "engine/TcpClient.h"
#include "support/LoopbackSocket.h"

namespace {

// A loopback listener on a port the system picks.
struct Listener : LoopbackSocket {
    Listener() : LoopbackSocket(SOCK_STREAM | SOCK_NONBLOCK, 4) {}
    // Gives -1 at once while no connection is waiting; the caller closes the descriptor it gets.
    int accept() const { return ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK); }
};

// done is called about once a millisecond and may do work as well as test, which is how the tests
// below move data.
template <class F>
bool until(F done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        ::usleep(1000);
    }
    return false;
}

TEST(TcpClientTest, AConnectionNobodyTakesFailsWithoutWaiting) {
    int port = 0;
    {
        Listener gone;  // its port is free again once it closes: nothing listens there
        port = gone.port;
    }
    TcpClient c;
    c.connect("127.0.0.1", port);
    EXPECT_TRUE(until([&] { return c.poll() != TcpClient::Status::Connecting; }));
    EXPECT_EQ(c.poll(), TcpClient::Status::Failed);
    EXPECT_NE(c.error().find("refused"), std::string::npos) << c.error();

    // Text that is no numeric address has already failed at the first poll.
    TcpClient bad;
    bad.connect("not-an-address", 80);
    EXPECT_EQ(bad.poll(), TcpClient::Status::Failed);
    EXPECT_FALSE(bad.error().empty());
}

TEST(TcpClientTest, ALargeMessageReachesThePeerWholeAndTheReplyEndsWithTheClose) {
    Listener l;
    TcpClient c;
    c.connect("127.0.0.1", l.port);
    // Far more than the socket buffers hold: most of it goes out on later polls.
    std::vector<uint8_t> big(6 * 1024 * 1024);
    // i * 7 alone repeats every 256 bytes; i / 251 shifts the pattern, so byte 0 is 0 but byte 256
    // is 1, and a lost or repeated block shows.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>(i * 7 + i / 251);
    // Sent before any poll has seen the connection made, so the client has to hold the bytes until
    // then.
    c.send(big);

    int peer = -1;
    std::vector<uint8_t> got;
    std::vector<uint8_t> buf(65536);
    ASSERT_TRUE(until(
        [&] {
            // Sending and draining must alternate: if the peer did not read, its buffer would fill
            // and the client could send no more.
            c.poll();
            if (peer < 0) peer = l.accept();
            if (peer >= 0)
                for (ssize_t n; (n = ::recv(peer, buf.data(), buf.size(), 0)) > 0;)
                    got.insert(got.end(), buf.begin(), buf.begin() + n);
            return got.size() >= big.size();
        },
        std::chrono::seconds(20)));
    EXPECT_EQ(c.poll(), TcpClient::Status::Connected);
    EXPECT_EQ(c.unsentBytes(), 0u);
    EXPECT_TRUE(got == big);

    const uint8_t reply[] = {1, 2, 3};
    ASSERT_EQ(::send(peer, reply, sizeof reply, 0), 3);
    ::close(peer);
    std::vector<uint8_t> in(16);
    long n = 0;
    // receive() gives 0 while nothing has come, a byte count for data and -1 after the close, so
    // the three bytes must come out before the -1.
    ASSERT_TRUE(until([&] { return (n = c.receive(in)) != 0; }));
    EXPECT_EQ(n, 3);
    EXPECT_EQ(in[2], 3);
    ASSERT_TRUE(until([&] { return (n = c.receive(in)) != 0; }));
    EXPECT_EQ(n, -1);
}

TEST(LaunchOptionsTest, SharedGameOptionsAreCheckedAndDefaultToTheLocalLobby) {
    std::string err;
    auto o = parseLaunchOptions({}, "/usr/bin/driftwood", err);
    ASSERT_TRUE(o) << err;
    EXPECT_FALSE(o->multiplayer);
    EXPECT_EQ(o->masterPort, 12345);
    EXPECT_EQ(o->masterIp, "");

    o = parseLaunchOptions({"--multiplayer", "--master-ip", "10.0.0.7", "--master-port", "65535"}, "d", err);
    ASSERT_TRUE(o) << err;
    EXPECT_TRUE(o->multiplayer);
    EXPECT_EQ(o->masterIp, "10.0.0.7");
    EXPECT_EQ(o->masterPort, 65535);

    for (const char* bad : {"0", "65536", "-1", "12x", ""}) {
        // Emptied each round so that the message of the round before cannot satisfy the search.
        err.clear();
        EXPECT_FALSE(parseLaunchOptions({"--master-port", bad}, "d", err)) << bad;
        EXPECT_NE(err.find("--master-port: needs a port number from 1 to 65535"), std::string::npos) << err;
    }
    EXPECT_FALSE(parseLaunchOptions({"--master-port"}, "d", err));
    EXPECT_FALSE(parseLaunchOptions({"--master-ip", "lobby.example"}, "d", err));
    EXPECT_NE(err.find("IPv4"), std::string::npos) << err;
}

}  // namespace
