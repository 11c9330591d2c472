#pragma once
// A socket on 127.0.0.1 at a port the system picks, for tests that play the far end of a
// connection: a listener that takes (or never answers) the game's requests, a relay's ear.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

struct LoopbackSocket {
    int fd = -1;
    int port = 0;

    // `type` is SOCK_STREAM or SOCK_DGRAM (SOCK_NONBLOCK may be or-ed in); a stream socket given a
    // backlog (0 included: the smallest queue) listens.
    explicit LoopbackSocket(int type, int backlog = -1) {
        fd = ::socket(AF_INET, type, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        if (backlog >= 0) {
            EXPECT_EQ(::listen(fd, backlog), 0);
        }
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~LoopbackSocket() {
        if (fd >= 0) ::close(fd);
    }
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    // A datagram socket's next datagram within `ms`, with its sender; empty when none came.
    std::vector<uint8_t> receive(sockaddr_in& from, int ms = 2000) const {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, ms) != 1) return {};
        std::vector<uint8_t> b(65536);
        socklen_t len = sizeof from;
        const ssize_t n = ::recvfrom(fd, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
        b.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return b;
    }
    void sendTo(const std::vector<uint8_t>& b, const sockaddr_in& to) const {
        ::sendto(fd, b.data(), b.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
};
