#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// A non-blocking IPv4 TCP connection for short request/reply exchanges. Nothing here ever waits:
// every call returns at once with what the socket could do now.
class TcpClient {
public:
    enum class Status { Closed, Connecting, Connected, Failed };

    TcpClient() = default;
    ~TcpClient();
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    // Starts connecting to ip:port (dotted IPv4). A refused start (bad address, no socket) reports
    // Failed at the next poll; `error()` says why.
    void connect(const std::string& ip, int port);
    // Where the connection stands now, without waiting.
    Status poll();
    // Queues bytes; each poll (and this call) writes what the socket takes until all are out.
    void send(std::span<const uint8_t> bytes);
    size_t unsentBytes() const { return out_.size() - outPos_; }
    // Reads what waits, at most `buf.size()` bytes: >0 bytes read, 0 nothing waits, -1 the peer
    // closed the connection or it broke.
    long receive(std::span<uint8_t> buf);
    void close();
    const std::string& error() const { return error_; }

private:
    void flush();
    int fd_ = -1;
    Status status_ = Status::Closed;
    std::vector<uint8_t> out_;
    size_t outPos_ = 0;
    std::string error_;
};
