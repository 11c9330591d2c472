#pragma once
// Plain blocking sockets for the lobby's soak and siege drivers: loopback addresses of any source in
// 127.0.0.0/8, one TCP request per connection, and the lobby's memory.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace soak {

// 127.a.b.c as a host-order number.
constexpr uint32_t loopbackIp(int a, int b, int c) {
    return 0x7F000000u | static_cast<uint32_t>(a) << 16 | static_cast<uint32_t>(b) << 8 |
           static_cast<uint32_t>(c);
}
constexpr uint32_t kLobbyIp = loopbackIp(0, 0, 1);

inline sockaddr_in endpoint(uint32_t ip, int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(ip);
    return a;
}

// A socket of `type` bound to `srcIp` (port chosen by the system); -1 when it cannot be had.
inline int boundSocket(int type, uint32_t srcIp, bool reusePort = false) {
    const int fd = socket(AF_INET, type, 0);
    if (fd < 0) return -1;
    if (reusePort) {
        const int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    }
    const sockaddr_in a = endpoint(srcIp, 0);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

struct Answer {
    std::vector<uint8_t> bytes;  // empty: refused, closed or timed out
    double ms = 0;               // from connect to the last byte
};

// One request from `srcIp` on its own connection; the whole reply (until the server closes) or
// what came within `timeoutMs`.
inline Answer tcpRequest(uint32_t srcIp, int port, const std::vector<uint8_t>& msg, int timeoutMs = 5000) {
    Answer out;
    const auto start = std::chrono::steady_clock::now();
    const int fd = boundSocket(SOCK_STREAM, srcIp);
    if (fd < 0) return out;
    const sockaddr_in a = endpoint(kLobbyIp, port);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) {
        size_t sent = 0;
        while (sent < msg.size()) {
            const ssize_t n = send(fd, msg.data() + sent, msg.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        const auto end = start + std::chrono::milliseconds(timeoutMs);
        uint8_t buf[65536];
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            const ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            out.bytes.insert(out.bytes.end(), buf, buf + n);
        }
    }
    close(fd);
    out.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return out;
}

inline long rssKb(int pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

}  // namespace soak
