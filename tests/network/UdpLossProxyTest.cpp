// The loss proxy the end-to-end tests put between games and lobby: TCP passes byte for byte with
// its half close, UDP loses, repeats and reorders until healed, then passes every datagram once
// and in order.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "UdpLossProxy.h"

namespace {

sockaddr_in addr(const char* ip, int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, ip, &a.sin_addr);
    return a;
}

int boundTo(int type, const char* ip, int port) {
    const int fd = socket(AF_INET, type, 0);
    const sockaddr_in a = addr(ip, port);
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
    return fd;
}

int portOf(int fd) {
    sockaddr_in a{};
    socklen_t l = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l);
    return ntohs(a.sin_port);
}

// The numbers of the datagrams that come back within `ms` (each may come more than once).
std::vector<uint32_t> receiveFor(int fd, int ms) {
    std::vector<uint32_t> got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0) continue;
        uint32_t n = 0;
        if (recv(fd, &n, sizeof n, 0) == sizeof n) got.push_back(n);
    }
    return got;
}

TEST(UdpLossProxy, TcpPassesWholeUdpSuffersUntilHealed) {
    // Echo servers on 127.0.0.1, one TCP and one UDP, at one port number.
    const int udpServer = boundTo(SOCK_DGRAM, "127.0.0.1", 0);
    const int port = portOf(udpServer);
    const int tcpServer = boundTo(SOCK_STREAM, "127.0.0.1", port);
    ASSERT_EQ(listen(tcpServer, 4), 0);
    std::atomic<bool> stop{false};
    std::thread echo([&] {
        while (!stop) {
            pollfd p[2] = {{udpServer, POLLIN, 0}, {tcpServer, POLLIN, 0}};
            if (poll(p, 2, 20) <= 0) continue;
            if (p[0].revents) {
                char b[2048];
                sockaddr_in from{};
                socklen_t l = sizeof from;
                const ssize_t n = recvfrom(udpServer, b, sizeof b, 0, reinterpret_cast<sockaddr*>(&from), &l);
                if (n > 0)
                    sendto(udpServer, b, static_cast<size_t>(n), 0, reinterpret_cast<sockaddr*>(&from), l);
            }
            if (p[1].revents) {
                // Echoes everything until the client's half close, then closes.
                const int c = accept(tcpServer, nullptr, nullptr);
                char b[65536];
                for (;;) {
                    const ssize_t n = recv(c, b, sizeof b, 0);
                    if (n <= 0) break;
                    for (ssize_t sent = 0; sent < n;)
                        sent += send(c, b + sent, static_cast<size_t>(n - sent), MSG_NOSIGNAL);
                }
                close(c);
            }
        }
    });

    nettest::UdpLossProxy proxy("127.0.0.4", "127.0.0.1", {port}, {port}, 7);

    // TCP: two megabytes there and back, whole, ended by a half close.
    {
        const int c = socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in to = addr("127.0.0.4", port);
        ASSERT_EQ(connect(c, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
        std::vector<uint8_t> out(2 << 20);
        std::mt19937 rng(1);
        for (auto& b : out)
            b = static_cast<uint8_t>(rng());
        std::vector<uint8_t> back;
        size_t sent = 0;
        bool shut = false;
        while (true) {
            pollfd p{c, static_cast<short>(POLLIN | (shut ? 0 : POLLOUT)), 0};
            ASSERT_GT(poll(&p, 1, 10000), 0) << "stalled after " << back.size() << " bytes";
            if (p.revents & POLLOUT) {
                const ssize_t n =
                    send(c, out.data() + sent, std::min<size_t>(65536, out.size() - sent), MSG_NOSIGNAL);
                if (n > 0) sent += static_cast<size_t>(n);
                if (sent == out.size()) {
                    shutdown(c, SHUT_WR);
                    shut = true;
                }
            }
            if (p.revents & (POLLIN | POLLHUP)) {
                uint8_t b[65536];
                const ssize_t n = recv(c, b, sizeof b, 0);
                if (n <= 0) break;
                back.insert(back.end(), b, b + n);
            }
        }
        close(c);
        EXPECT_TRUE(back == out) << back.size() << " of " << out.size() << " bytes came back";
    }

    // UDP, lossy: of 600 numbered datagrams (each way through the proxy), many are lost, some
    // come twice, some overtake others.
    const int client = boundTo(SOCK_DGRAM, "127.0.0.1", 0);
    const sockaddr_in to = addr("127.0.0.4", port);
    std::vector<uint32_t> got;
    for (uint32_t i = 0; i < 600; ++i) {
        sendto(client, &i, sizeof i, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        if (i % 50 == 49) {
            auto g = receiveFor(client, 20);
            got.insert(got.end(), g.begin(), g.end());
        }
    }
    auto tail = receiveFor(client, 300);
    got.insert(got.end(), tail.begin(), tail.end());
    const std::set<uint32_t> distinct(got.begin(), got.end());
    EXPECT_LT(distinct.size(), 520u);
    EXPECT_GT(distinct.size(), 250u);
    EXPECT_GT(got.size(), distinct.size());
    EXPECT_FALSE(std::is_sorted(got.begin(), got.end()));
    const auto c = proxy.counts();
    EXPECT_GT(c.dropped, 100u);

    // Healed: each datagram once, in order.
    proxy.heal();
    receiveFor(client, 200);  // what was still held back
    got.clear();
    for (uint32_t i = 1000; i < 1200; ++i) {
        sendto(client, &i, sizeof i, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        auto g = receiveFor(client, 2);
        got.insert(got.end(), g.begin(), g.end());
    }
    auto rest = receiveFor(client, 300);
    got.insert(got.end(), rest.begin(), rest.end());
    std::vector<uint32_t> want;
    for (uint32_t i = 1000; i < 1200; ++i)
        want.push_back(i);
    EXPECT_EQ(got, want);

    stop = true;
    echo.join();
    close(client);
    close(udpServer);
    close(tcpServer);
}

}  // namespace
