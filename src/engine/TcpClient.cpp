/*
 * Runs one TCP connection as a small state machine that the caller advances by calling poll().
 * connect() starts the attempt, poll() settles it, and bytes given to send() wait in out_ until
 * flush() can write them. A failure sets status_ and error_ but leaves an open socket in fd_ until
 * close() or the next connect(), except that a connect refused at once closes it on the spot.
 */
#include "engine/TcpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
std::string why(const char* what, int err) {
    return std::string(what) + ": " + std::strerror(err);
}
}  // namespace

TcpClient::~TcpClient() {
    close();
}

// Drops any earlier connection together with its unsent bytes, so send() belongs after this call;
// what it queues while connecting goes out later. Failed is set up front, so each early return
// already reports it.
void TcpClient::connect(const std::string& ip, int port) {
    close();
    error_.clear();
    status_ = Status::Failed;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Checked before the cast to 16 bits, where 65536 would turn into 0.
    if (port < 1 || port > 65535) {
        error_ = "port " + std::to_string(port) + " is not a TCP port";
        return;
    }
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, ip.c_str(), &addr.sin_addr) != 1) {
        error_ = "'" + ip + "' is not a dotted IPv4 address";
        return;
    }
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        error_ = why("socket", errno);
        return;
    }
    int rc;
    do {
        rc = ::connect(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        status_ = Status::Connected;
    } else if (errno == EINPROGRESS) {
        // The usual result on a non-blocking socket: the handshake goes on and poll() finds out
        // how it ended.
        status_ = Status::Connecting;
    } else {
        error_ = why("connect", errno);
        ::close(fd_);
        fd_ = -1;
    }
}

TcpClient::Status TcpClient::poll() {
    if (status_ == Status::Connecting) {
        pollfd p{fd_, POLLOUT, 0};
        const int n = ::poll(&p, 1, 0);
        // An interrupted call, or n == 0, leaves the state at Connecting for the next poll.
        if (n < 0 && errno != EINTR) {
            error_ = why("poll", errno);
            status_ = Status::Failed;
        } else if (n > 0) {
            // Writable means the attempt is over; the socket's own error says how it ended.
            int err = 0;
            socklen_t len = sizeof err;
            if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
            if (err == 0) {
                status_ = Status::Connected;
            } else {
                error_ = why("connect", err);
                status_ = Status::Failed;
            }
        }
    }
    // Runs in the same call that completes the connection, so queued bytes leave at once. A failed
    // write here changes the status returned below.
    if (status_ == Status::Connected) flush();
    return status_;
}

void TcpClient::send(std::span<const uint8_t> bytes) {
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    if (status_ == Status::Connected) flush();
}

void TcpClient::flush() {
    // outPos_ marks how far out_ has been written. If 1000 bytes are queued and the socket takes
    // 600, it becomes 600, and the next poll goes on from there.
    while (outPos_ < out_.size()) {
        const ssize_t n =
            ::send(fd_, out_.data() + outPos_, out_.size() - outPos_, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            outPos_ += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // the rest goes next poll
        error_ = why("send", n < 0 ? errno : EPIPE);
        status_ = Status::Failed;
        return;
    }
    out_.clear();
    outPos_ = 0;
}

long TcpClient::receive(std::span<uint8_t> buf) {
    if (status_ == Status::Connecting) return 0;
    if (status_ != Status::Connected) return -1;
    // recv returns 0 for an empty buffer as well, which would be mistaken below for the peer
    // closing.
    if (buf.empty()) return 0;
    for (;;) {
        const ssize_t n = ::recv(fd_, buf.data(), buf.size(), MSG_DONTWAIT);
        if (n > 0) return static_cast<long>(n);
        if (n == 0) {
            error_ = "the other side closed the connection";
            status_ = Status::Closed;
            return -1;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        error_ = why("recv", errno);
        status_ = Status::Failed;
        return -1;
    }
}

// Can be repeated, since fd_ is -1 afterwards. error_ is kept, so the reason can still be read
// until the next connect().
void TcpClient::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    status_ = Status::Closed;
    out_.clear();
    outPos_ = 0;
}
