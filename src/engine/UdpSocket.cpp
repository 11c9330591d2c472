/*
 * Exchanges datagrams with one peer over a socket that is never connected: open stores the peer's
 * address, send passes it along and receive compares it with the sender's. An fd_ of -1 means
 * closed, and sending, receiving and the port query then fail without a system call. error_ keeps
 * the text of the latest failure until another replaces it or open clears it.
 */
#include "engine/UdpSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

UdpSocket::~UdpSocket() {
    close();
}

bool UdpSocket::open(const std::string& ip, int port) {
    // The old socket goes first, so a failed open leaves the object closed, even when only the
    // arguments were bad.
    close();
    error_.clear();
    in_addr addr{};
    if (inet_pton(AF_INET, ip.c_str(), &addr) != 1) {
        error_ = "not an IPv4 address: " + ip;
        return false;
    }
    if (port <= 0 || port > 65535) {
        error_ = "bad port " + std::to_string(port);
        return false;
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error_ = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    fd_ = fd;
    peerAddr_ = addr.s_addr;
    peerPort_ = htons(static_cast<uint16_t>(port));
    return true;
}

bool UdpSocket::send(std::span<const uint8_t> bytes) {
    if (fd_ < 0) return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = peerAddr_;
    to.sin_port = peerPort_;
    // The socket doesn't block, so a full send buffer also ends here as a failure.
    const ssize_t n =
        ::sendto(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), sizeof to);
    if (n < 0) {
        error_ = std::string("sendto: ") + std::strerror(errno);
        return false;
    }
    return static_cast<size_t>(n) == bytes.size();
}

std::optional<size_t> UdpSocket::receive(std::span<uint8_t> buf) {
    if (fd_ < 0) return std::nullopt;
    // Strangers' datagrams are read and dropped until the peer's or none is left.
    for (;;) {
        // Set up anew in each round because recvfrom overwrites both the address and its length.
        sockaddr_in from{};
        socklen_t len = sizeof from;
        // MSG_TRUNC makes the call return the datagram's real size even when it exceeds the
        // buffer. A 1500-byte datagram read into 1200 bytes returns 1500, which the size check
        // below relies on.
        const ssize_t n =
            ::recvfrom(fd_, buf.data(), buf.size(), MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Nothing waits, or the socket failed: either way no datagram this time.
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                error_ = std::string("recvfrom: ") + std::strerror(errno);
            return std::nullopt;
        }
        if (from.sin_family != AF_INET || from.sin_addr.s_addr != peerAddr_ || from.sin_port != peerPort_)
            continue;
        // A datagram larger than the buffer is refused whole rather than handed on cut short.
        if (static_cast<size_t>(n) > buf.size()) continue;
        // Can be 0 for an empty datagram, which is different from nullopt.
        return static_cast<size_t>(n);
    }
}

// Resetting fd_ makes a second close do nothing, so the destructor may follow an explicit close.
void UdpSocket::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

int UdpSocket::localPort() const {
    if (fd_ < 0) return 0;
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return ntohs(a.sin_port);
}
