/*
 * Relays traffic between test clients and a target address with one poll loop on a background
 * thread. TCP bytes go through a pair of buffers per connection. Each UDP datagram passes through
 * a random draw that drops it, doubles it, sends it now or holds it until a due time. The
 * constructor opens the listening sockets before it starts the thread, and the destructor joins
 * the thread before it closes anything. In between, the other threads reach only the loss settings
 * and the counters, under a mutex.
 */
#include "UdpLossProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <stdexcept>

namespace nettest {
namespace {

using Clock = std::chrono::steady_clock;

// Takes a dotted IPv4 address and throws on anything else. Port 0 leaves the choice of a free port
// to the kernel at bind.
sockaddr_in address(const std::string& ip, int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, ip.c_str(), &a.sin_addr) != 1) throw std::runtime_error("bad address " + ip);
    return a;
}

void nonBlocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Returns a bound, non-blocking socket that the caller must close. On a failed bind it closes the
// socket itself and throws.
int boundSocket(int type, const sockaddr_in& at) {
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket");
    // A proxy of an earlier test in the same process may have left connections of these ports
    // waiting out their close.
    const int yes = 1;
    if (type == SOCK_STREAM) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) {
        // Read before close(), which may overwrite errno.
        const std::string why = std::strerror(errno);
        close(fd);
        throw std::runtime_error("cannot bind " + std::to_string(ntohs(at.sin_port)) + ": " + why);
    }
    nonBlocking(fd);
    return fd;
}

// One accepted connection and its connection onward; bytes in each direction wait in a buffer
// until the other side takes them.
struct TcpPair {
    // Both sockets belong to the pair and are closed when run() drops it, or by the destructor. An
    // Eof flag means that side has sent its last byte; a Shut flag means the end of the opposite
    // side's stream has been passed on to this one.
    int client = -1, server = -1;
    std::string toServer, toClient;
    bool clientEof = false, serverEof = false;
    bool serverShut = false, clientShut = false;
    bool broken = false;
};

struct Listener {
    int fd = -1;
    int port = 0;
};

// A delayed datagram with its own copy of the bytes. The socket is only borrowed from a listener
// or a flow, and `to` matters only on the way to a client, since upstream sockets are connected.
struct Held {
    Clock::time_point due;
    int fd;
    bool toClient;
    sockaddr_in to;
    std::string bytes;
};

}  // namespace

struct UdpLossProxy::Impl {
    std::string targetIp;
    std::vector<Listener> tcp, udp;
    int wake[2] = {-1, -1};
    std::atomic<bool> stop{false};
    // Guards loss and counts, which other threads use through setLoss() and counts(). The random
    // generator and the held datagrams are used under it too; flows and pairs belong to the
    // proxy's thread until it is joined.
    std::mutex m;
    LossSettings loss;
    Counts counts;
    std::mt19937 rng;
    std::vector<TcpPair> pairs;
    // A client's address on one UDP port, and the socket that speaks for it to the target.
    struct Flow {
        // The flow owns upstream, while listener is one of the udp sockets: replies must leave
        // from it so that the client sees them come from the port it wrote to.
        int upstream;
        int listener;
        sockaddr_in client;
    };
    std::map<std::pair<int, uint64_t>, Flow> flows;
    std::vector<Held> held;

    // 32 address bits above 16 port bits, so two clients never share a key. Both stay in network
    // byte order, as the key is only compared.
    static uint64_t key(const sockaddr_in& a) {
        return (static_cast<uint64_t>(a.sin_addr.s_addr) << 16) | a.sin_port;
    }

    void deliver(const Held& h) {
        if (h.toClient)
            sendto(h.fd, h.bytes.data(), h.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&h.to),
                   sizeof h.to);
        else
            send(h.fd, h.bytes.data(), h.bytes.size(), 0);
    }

    // What a bad network does to one datagram.
    void submit(int fd, bool toClient, const sockaddr_in& to, std::string bytes) {
        std::lock_guard<std::mutex> g(m);
        std::uniform_real_distribution<double> u(0, 1);
        // The draw lies in [0, 1), so a share of 0 never strikes and a share of 1 always does.
        if (u(rng) < loss.drop) {
            ++counts.dropped;
            return;
        }
        const int copies = u(rng) < loss.duplicate ? 2 : 1;
        if (copies == 2) ++counts.duplicated;
        // Each copy makes its own draw for delay, so one can go at once and its twin 50 ms later.
        // Such a datagram adds 2 to forwarded, 1 to duplicated and 1 to delayed.
        for (int i = 0; i < copies; ++i) {
            ++counts.forwarded;
            Held h{Clock::now(), fd, toClient, to, bytes};
            if (u(rng) < loss.reorder) {
                ++counts.delayed;
                h.due += std::chrono::milliseconds(std::uniform_int_distribution<int>(20, 80)(rng));
                held.push_back(std::move(h));
            } else {
                deliver(h);
            }
        }
    }

    void acceptOn(const Listener& l) {
        for (;;) {
            const int c = accept4(l.fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) return;
            const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            // The onward connection starts from the target's own address, with any free port.
            const sockaddr_in from = address(targetIp, 0);
            const sockaddr_in to = address(targetIp, l.port);
            // Loopback connects at once or is refused at once: a refused one drops the client too.
            if (s < 0 || bind(s, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0 ||
                connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
                if (s >= 0) close(s);
                close(c);
                continue;
            }
            // Set only after the blocking connect() above, so that its result is final; from here
            // on one slow peer must not stall the whole loop.
            nonBlocking(c);
            nonBlocking(s);
            TcpPair p;
            p.client = c;
            p.server = s;
            pairs.push_back(std::move(p));
            std::lock_guard<std::mutex> g(m);
            ++counts.tcpConnections;
        }
    }

    static void readInto(int fd, std::string& buf, bool& eof, bool& broken) {
        char tmp[65536];
        for (;;) {
            const ssize_t n = recv(fd, tmp, sizeof tmp, 0);
            if (n > 0) {
                buf.append(tmp, static_cast<size_t>(n));
                continue;
            }
            // Zero bytes mean an orderly end of the stream. EAGAIN only means nothing is left for
            // now, and other errors mark the pair for closing.
            if (n == 0) eof = true;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) broken = true;
            return;
        }
    }

    static void writeFrom(int fd, std::string& buf, bool& broken) {
        while (!buf.empty()) {
            // Without MSG_NOSIGNAL, writing to a peer that has closed would raise SIGPIPE and end
            // the test process. After a partial send the rest stays in the buffer.
            const ssize_t n = send(fd, buf.data(), buf.size(), MSG_NOSIGNAL);
            if (n > 0) {
                buf.erase(0, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) broken = true;
            return;
        }
    }

    void pumpPair(TcpPair& p, short clientEv, short serverEv) {
        // poll() reports POLLHUP and POLLERR unasked; reading turns them into an end of stream or
        // an error. Reads come before writes, so bytes usually cross in the same round.
        if ((clientEv & (POLLIN | POLLHUP | POLLERR)) && !p.clientEof)
            readInto(p.client, p.toServer, p.clientEof, p.broken);
        if ((serverEv & (POLLIN | POLLHUP | POLLERR)) && !p.serverEof)
            readInto(p.server, p.toClient, p.serverEof, p.broken);
        writeFrom(p.server, p.toServer, p.broken);
        writeFrom(p.client, p.toClient, p.broken);
        // An end that finished sending is passed on as a half close once its bytes are through.
        if (p.clientEof && p.toServer.empty() && !p.serverShut) {
            shutdown(p.server, SHUT_WR);
            p.serverShut = true;
        }
        if (p.serverEof && p.toClient.empty() && !p.clientShut) {
            shutdown(p.client, SHUT_WR);
            p.clientShut = true;
        }
    }

    void run() {
        std::vector<pollfd> fds;
        enum Kind { Wake, TcpListen, UdpListen, Upstream, PairClient, PairServer };
        // Runs parallel to fds: entry i tells what descriptor i is and its index in the list it
        // came from. Both are rebuilt each round, since pairs and flows come and go.
        std::vector<std::pair<Kind, size_t>> what;
        while (!stop) {
            fds.clear();
            what.clear();
            auto add = [&](int fd, short ev, Kind k, size_t i) {
                fds.push_back({fd, ev, 0});
                what.emplace_back(k, i);
            };
            add(wake[0], POLLIN, Wake, 0);
            for (size_t i = 0; i < tcp.size(); ++i)
                add(tcp[i].fd, POLLIN, TcpListen, i);
            for (size_t i = 0; i < udp.size(); ++i)
                add(udp[i].fd, POLLIN, UdpListen, i);
            std::vector<const Flow*> flowList;
            for (auto& [k, f] : flows) {
                add(f.upstream, POLLIN, Upstream, flowList.size());
                flowList.push_back(&f);
            }
            for (size_t i = 0; i < pairs.size(); ++i) {
                const TcpPair& p = pairs[i];
                // POLLOUT is asked for only while bytes wait, and POLLIN only until the end of the
                // stream; otherwise poll() would return at once, round after round.
                add(p.client,
                    static_cast<short>((p.clientEof ? 0 : POLLIN) | (p.toClient.empty() ? 0 : POLLOUT)),
                    PairClient, i);
                add(p.server,
                    static_cast<short>((p.serverEof ? 0 : POLLIN) | (p.toServer.empty() ? 0 : POLLOUT)),
                    PairServer, i);
            }
            int timeout = 50;
            {
                std::lock_guard<std::mutex> g(m);
                const auto now = Clock::now();
                // Sleep no longer than the earliest held datagram allows. The cast cuts off
                // fractions, so 1 is added: 12.7 ms left gives 13, not a wake-up at 12 that is too
                // early. Overdue ones give 0.
                for (const Held& h : held)
                    timeout = std::min<int>(
                        timeout,
                        static_cast<int>(std::max<int64_t>(
                            0,
                            std::chrono::duration_cast<std::chrono::milliseconds>(h.due - now).count() + 1)));
            }
            poll(fds.data(), fds.size(), timeout);
            // Sized before any accept, so pairs added during this round have no entry and wait for
            // the next poll().
            std::vector<std::pair<short, short>> pairEvents(pairs.size(), {0, 0});
            for (size_t i = 0; i < fds.size(); ++i) {
                const short ev = fds[i].revents;
                if (!ev) continue;
                const auto [k, idx] = what[i];
                if (k == Wake) {
                    char b[64];
                    (void)!read(wake[0], b, sizeof b);
                } else if (k == TcpListen) {
                    acceptOn(tcp[idx]);
                } else if (k == UdpListen) {
                    receiveFromClients(udp[idx]);
                } else if (k == Upstream) {
                    // The pointer holds even if a new client was added earlier in this round,
                    // because inserting into a std::map does not move its elements.
                    receiveFromTarget(*flowList[idx]);
                } else if (k == PairClient) {
                    pairEvents[idx].first = ev;
                } else {
                    pairEvents[idx].second = ev;
                }
            }
            for (size_t i = 0; i < pairEvents.size(); ++i)
                pumpPair(pairs[i], pairEvents[i].first, pairEvents[i].second);
            for (auto it = pairs.begin(); it != pairs.end();) {
                // A broken pair goes at once with whatever it still buffers; a healthy one only
                // when both sides have ended and both buffers are empty.
                const bool done = it->broken || (it->clientEof && it->serverEof && it->toClient.empty() &&
                                                 it->toServer.empty());
                if (done) {
                    close(it->client);
                    close(it->server);
                    it = pairs.erase(it);
                } else {
                    ++it;
                }
            }
            std::lock_guard<std::mutex> g(m);
            const auto now = Clock::now();
            // Sending by due time is what reorders: a datagram held 80 ms goes after a later one
            // held 20 ms. Equal times keep their order of arrival.
            std::stable_sort(held.begin(), held.end(),
                             [](const Held& a, const Held& b) { return a.due < b.due; });
            size_t n = 0;
            while (n < held.size() && held[n].due <= now)
                deliver(held[n++]);
            held.erase(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(n));
        }
    }

    void receiveFromClients(const Listener& l) {
        char buf[65536];
        for (;;) {
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = recvfrom(l.fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
            // Only a negative result ends the loop, as an empty datagram is valid and is passed
            // on.
            if (n < 0) return;
            auto k = std::make_pair(l.fd, key(from));
            auto it = flows.find(k);
            if (it == flows.end()) {
                const int up = boundSocket(SOCK_DGRAM, address(targetIp, 0));
                const sockaddr_in to = address(targetIp, l.port);
                // Connecting a UDP socket fixes where send() goes and lets in only datagrams from
                // that target port.
                connect(up, reinterpret_cast<const sockaddr*>(&to), sizeof to);
                it = flows.emplace(k, Flow{up, l.fd, from}).first;
            }
            submit(it->second.upstream, false, from, std::string(buf, static_cast<size_t>(n)));
        }
    }

    void receiveFromTarget(const Flow& f) {
        char buf[65536];
        for (;;) {
            const ssize_t n = recv(f.upstream, buf, sizeof buf, 0);
            if (n < 0) return;
            submit(f.listener, true, f.client, std::string(buf, static_cast<size_t>(n)));
        }
    }
};

UdpLossProxy::UdpLossProxy(std::string listenIp, std::string targetIp, const std::vector<int>& tcpPorts,
                           const std::vector<int>& udpPorts, uint32_t seed, LossSettings loss)
    : impl_(std::make_unique<Impl>()) {
    impl_->targetIp = std::move(targetIp);
    impl_->loss = loss;
    impl_->rng.seed(seed);
    // A constructor that throws gets no destructor call, so the sockets opened so far are closed
    // here.
    auto cleanup = [this] {
        for (auto& l : impl_->tcp)
            close(l.fd);
        for (auto& l : impl_->udp)
            close(l.fd);
    };
    try {
        for (int port : tcpPorts) {
            const int fd = boundSocket(SOCK_STREAM, address(listenIp, port));
            // Stored before listen(), so that cleanup also closes this one if listen() fails.
            impl_->tcp.push_back({fd, port});
            if (listen(fd, 64) != 0) throw std::runtime_error("listen");
        }
        for (int port : udpPorts)
            impl_->udp.push_back({boundSocket(SOCK_DGRAM, address(listenIp, port)), port});
    } catch (...) {
        cleanup();
        throw;
    }
    if (pipe2(impl_->wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        cleanup();
        throw std::runtime_error("pipe");
    }
    // Last, because the thread uses the sockets, the pipe and the settings without waiting for the
    // constructor.
    thread_ = std::thread([this] { impl_->run(); });
}

UdpLossProxy::~UdpLossProxy() {
    // Set before the wake-up byte, so the woken loop sees it. Datagrams still held after the last
    // round are discarded.
    impl_->stop = true;
    (void)!write(impl_->wake[1], "x", 1);
    thread_.join();
    for (auto& l : impl_->tcp)
        close(l.fd);
    for (auto& l : impl_->udp)
        close(l.fd);
    for (auto& [k, f] : impl_->flows)
        close(f.upstream);
    for (auto& p : impl_->pairs) {
        close(p.client);
        close(p.server);
    }
    close(impl_->wake[0]);
    close(impl_->wake[1]);
}

void UdpLossProxy::heal() {
    setLoss({0, 0, 0});
}

void UdpLossProxy::setLoss(LossSettings loss) {
    std::lock_guard<std::mutex> g(impl_->m);
    impl_->loss = loss;
}

UdpLossProxy::Counts UdpLossProxy::counts() const {
    std::lock_guard<std::mutex> g(impl_->m);
    return impl_->counts;
}

}  // namespace nettest
