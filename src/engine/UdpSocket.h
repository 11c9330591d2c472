#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// A non-blocking IPv4 UDP socket talking to one peer. The local port is chosen by the system.
class UdpSocket {
public:
    UdpSocket() = default;
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // Opens the socket for the peer ip:port (dotted IPv4); false with `error()` on failure.
    bool open(const std::string& ip, int port);
    bool isOpen() const { return fd_ >= 0; }
    // Sends one datagram to the peer; false when the socket refused it.
    bool send(std::span<const uint8_t> bytes);
    // One waiting datagram from the peer, or nothing when none waits (never blocks). Datagrams
    // from any other address are dropped.
    std::optional<size_t> receive(std::span<uint8_t> buf);
    void close();
    // The local port the system gave the socket (0 before the first send).
    int localPort() const;
    const std::string& error() const { return error_; }

private:
    int fd_ = -1;
    uint32_t peerAddr_ = 0;  // network order
    uint16_t peerPort_ = 0;  // network order
    std::string error_;
};
