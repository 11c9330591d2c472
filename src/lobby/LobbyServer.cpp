#include "lobby/LobbyServer.h"

#include <algorithm>
#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <stdexcept>
#include <thread>
#include <vector>

#include "formats/wire/LobbyMessages.h"
#include "lobby/Password.h"

namespace lobby {

using asio::ip::tcp;
using asio::ip::udp;

void Log::line(const std::string& s) {
    std::lock_guard<std::mutex> g(m_);
    out_ << s << std::endl;
}

namespace {

std::string quoted(const std::string& name) {
    return "\"" + name + "\"";
}

uint32_t ipOf(const asio::ip::address& a) {
    return a.is_v4() ? a.to_v4().to_uint() : 0;
}

// Real time for a span of the server's (possibly faster) clock.
std::chrono::microseconds realFor(int64_t ms, double speed) {
    return std::chrono::microseconds(std::max<int64_t>(200, static_cast<int64_t>(1000.0 * ms / speed)));
}

}  // namespace

class RoomHost;

struct LobbyServer::Impl {
    Impl(LobbyConfig c, std::ostream& out) : config(std::move(c)), log(out, config.verbose) {
        const int n = config.threads > 0 ? config.threads : std::max(1u, std::thread::hardware_concurrency());
        for (int i = 0; i < n; ++i) {
            ios.push_back(std::make_unique<asio::io_context>(1));
            guards.emplace_back(asio::make_work_guard(*ios.back()));
        }
        portInUse.assign(static_cast<size_t>(std::max(0, config.roomPortLast - config.roomPortFirst + 1)),
                         false);
        lobbyAcceptor = std::make_unique<tcp::acceptor>(*ios[0]);
        started = std::chrono::steady_clock::now();
    }

    int64_t nowMs() const {
        const auto real = std::chrono::steady_clock::now() - started;
        return static_cast<int64_t>(std::chrono::duration<double, std::milli>(real).count() *
                                    config.clockSpeed);
    }
    asio::io_context& nextIo() { return *ios[nextIoIndex++ % ios.size()]; }

    bool admit(uint32_t ip) {
        std::lock_guard<std::mutex> g(connMutex);
        int& n = connPerIp[ip];
        if (connTotal >= config.maxConnections || n >= config.maxConnectionsPerAddress) {
            if (n == 0) connPerIp.erase(ip);
            return false;
        }
        ++n;
        ++connTotal;
        return true;
    }
    void release(uint32_t ip) {
        std::lock_guard<std::mutex> g(connMutex);
        if (--connPerIp[ip] <= 0) connPerIp.erase(ip);
        --connTotal;
    }

    void acceptLobby();
    std::vector<uint8_t> answerLobby(const wire::LobbyRequest& r, uint32_t ip);
    std::vector<uint8_t> createRoom(const wire::LobbyRequest& r, uint32_t ip);
    void roomClosed(const std::string& name, int port, const std::string& why);

    LobbyConfig config;
    Log log;
    std::vector<std::unique_ptr<asio::io_context>> ios;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
    std::atomic<size_t> nextIoIndex{0};
    std::unique_ptr<tcp::acceptor> lobbyAcceptor;
    std::unique_ptr<asio::signal_set> signals;
    std::chrono::steady_clock::time_point started;
    std::atomic<bool> stopping{false};

    std::mutex roomsMutex;
    std::map<std::string, std::shared_ptr<RoomHost>> rooms;
    std::vector<bool> portInUse;

    std::mutex connMutex;
    std::map<uint32_t, int> connPerIp;
    int connTotal = 0;
    std::vector<std::thread> threads;

    ~Impl();
};

// One TCP connection: one request in, one reply out, within the step time-outs and the
// connection's lifetime. `answer` runs on the connection's own event loop.
class TcpSession : public std::enable_shared_from_this<TcpSession> {
public:
    using Answer = std::function<std::vector<uint8_t>(const wire::LobbyRequest&, uint32_t ip)>;
    using Refuse = std::function<std::vector<uint8_t>(const wire::RequestFrame&)>;

    TcpSession(LobbyServer::Impl& s, tcp::socket sock, uint32_t ip, bool uploads, Answer a, Refuse r)
        : s_(s),
          sock_(std::move(sock)),
          step_(sock_.get_executor()),
          life_(sock_.get_executor()),
          ip_(ip),
          maxUpload_(uploads ? s.config.maxUpload : 0),
          answer_(std::move(a)),
          refuse_(std::move(r)) {}
    ~TcpSession() { s_.release(ip_); }

    void start() {
        auto self = shared_from_this();
        life_.expires_after(realFor(s_.config.connectionLifetimeMs, s_.config.clockSpeed));
        life_.async_wait([self](const asio::error_code& ec) {
            if (!ec) self->close("lifetime over");
        });
        armStep();
        read();
    }

private:
    void armStep() {
        auto self = shared_from_this();
        step_.expires_after(realFor(s_.config.stepTimeoutMs, s_.config.clockSpeed));
        step_.async_wait([self](const asio::error_code& ec) {
            if (!ec) self->close("step timed out");
        });
    }

    void read() {
        auto self = shared_from_this();
        const size_t have = buf_.size();
        buf_.resize(have + 16384);
        sock_.async_read_some(asio::buffer(buf_.data() + have, 16384),
                              [self, have](const asio::error_code& ec, size_t n) {
                                  self->buf_.resize(have + (ec ? 0 : n));
                                  if (ec) return self->close(nullptr);
                                  self->onBytes();
                              });
    }

    void onBytes() {
        const wire::RequestFrame f = wire::frameRequest(buf_, maxUpload_);
        if (f.status == wire::RequestFrame::Incomplete) {
            // Steps: the request's head (what tells its length), then the rest of it (a map).
            if (!inBody_ && buf_.size() >= wire::kUploadHeaderSize) {
                inBody_ = true;
                armStep();
            }
            return read();
        }
        std::vector<uint8_t> reply;
        if (f.status == wire::RequestFrame::Malformed) {
            s_.log.detail("refused request: " + f.error);
            reply = refuse_ ? refuse_(f) : std::vector<uint8_t>{};
        } else {
            const auto req = wire::decodeRequest(std::span(buf_).first(f.length));
            if (req.ok())
                reply = answer_(req.value, ip_);
            else
                s_.log.detail("refused request: " + req.error);
        }
        buf_.clear();
        buf_.shrink_to_fit();
        if (reply.empty()) return close(nullptr);
        write(std::move(reply));
    }

    void write(std::vector<uint8_t> reply) {
        out_ = std::move(reply);
        armStep();
        auto self = shared_from_this();
        asio::async_write(sock_, asio::buffer(out_), [self](const asio::error_code&, size_t) {
            asio::error_code ignored;
            self->sock_.shutdown(tcp::socket::shutdown_send, ignored);
            self->close(nullptr);
        });
    }

    void close(const char* why) {
        if (closed_) return;
        closed_ = true;
        if (why) s_.log.detail(std::string("connection closed: ") + why);
        asio::error_code ignored;
        sock_.close(ignored);
        step_.cancel();
        life_.cancel();
    }

    LobbyServer::Impl& s_;
    tcp::socket sock_;
    asio::steady_timer step_, life_;
    uint32_t ip_;
    size_t maxUpload_;
    Answer answer_;
    Refuse refuse_;
    std::vector<uint8_t> buf_, out_;
    bool inBody_ = false;
    bool closed_ = false;
};

// One room on its event loop: its Room, its TCP port, its UDP port and its tick.
class RoomHost : public std::enable_shared_from_this<RoomHost> {
public:
    RoomHost(LobbyServer::Impl& s, asio::io_context& io, std::string name, PasswordHash pass, int port,
             uint32_t creatorIp)
        : s_(s),
          io_(io),
          name_(std::move(name)),
          pass_(pass),
          port_(port),
          room_(name_, s.nowMs(), creatorIp, s.config.room, static_cast<uint32_t>(std::random_device{}())),
          acceptor_(io),
          udp_(io),
          tick_(io) {}

    // Binds both ports; false when either is taken.
    bool bind(const asio::ip::address& addr) {
        asio::error_code ec;
        acceptor_.open(tcp::v4(), ec);
        if (!ec) acceptor_.set_option(tcp::acceptor::reuse_address(true), ec);
        if (!ec) acceptor_.bind(tcp::endpoint(addr, static_cast<uint16_t>(port_)), ec);
        if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
        if (!ec) udp_.open(udp::v4(), ec);
        if (!ec) udp_.bind(udp::endpoint(addr, static_cast<uint16_t>(port_)), ec);
        return !ec;
    }

    void start() {
        auto self = shared_from_this();
        asio::post(io_, [self] {
            self->accept();
            self->receive();
            self->scheduleTick();
        });
    }

    // Called from the lobby port's threads: only what never changes, or is atomic.
    const std::string& name() const { return name_; }
    bool passwordMatches(std::string_view p) const { return pass_.matches(p); }
    bool open() const { return open_.load(); }
    int players() const { return players_.load(); }
    int64_t openedMs() const { return openedMs_.load(); }
    int port() const { return port_; }

    void shutdown() {
        asio::error_code ignored;
        acceptor_.close(ignored);
        udp_.close(ignored);
        tick_.cancel();
    }

private:
    void accept() {
        auto self = shared_from_this();
        acceptor_.async_accept(io_, [self](const asio::error_code& ec, tcp::socket sock) {
            if (ec == asio::error::operation_aborted || !self->acceptor_.is_open()) return;
            if (!ec) self->serve(std::move(sock));
            self->accept();
        });
    }

    void serve(tcp::socket sock) {
        asio::error_code ec;
        const auto remote = sock.remote_endpoint(ec);
        if (ec) return;
        const uint32_t ip = ipOf(remote.address());
        if (!s_.admit(ip)) return;
        auto self = shared_from_this();
        auto answer = [self](const wire::LobbyRequest& r, uint32_t from) { return self->answer(r, from); };
        // An upload refused before its bytes arrive (too large) still gets its failure code.
        auto refuse = [](const wire::RequestFrame&) {
            return wire::encodeBareReply(wire::kCodeAlreadyExists);
        };
        std::make_shared<TcpSession>(s_, std::move(sock), ip, true, answer, refuse)->start();
    }

    std::vector<uint8_t> answer(const wire::LobbyRequest& r, uint32_t ip) {
        const int64_t now = s_.nowMs();
        if (r.kind == wire::RequestKind::UploadMap) {
            std::string why;
            if (!room_.upload(r.mapFile, ip, now, &why)) {
                s_.log.line("room " + quoted(name_) + ": map upload refused (" +
                            std::to_string(r.mapFile.size()) + " bytes): " + why);
                return wire::encodeBareReply(wire::kCodeAlreadyExists);
            }
            openedMs_ = now;
            open_ = true;
            s_.log.line("room " + quoted(name_) + ": map uploaded (" + std::to_string(r.mapFile.size()) +
                        " bytes)");
            return wire::encodeBareReply(wire::kCodeMapUploaded);
        }
        if (r.kind == wire::RequestKind::DownloadMap) {
            if (room_.phase() != Room::Phase::Open) return wire::encodeBareReply(wire::kCodeNoSuchRoom);
            if (!pass_.matches(r.password)) {
                s_.log.line("room " + quoted(name_) + ": download refused, wrong password");
                return wire::encodeBareReply(wire::kCodeBadPassword);
            }
            const std::vector<uint8_t> file = room_.download(ip, now);
            s_.log.line("room " + quoted(name_) + ": map downloaded (" + std::to_string(file.size()) +
                        " bytes)");
            return wire::encodeMapReply(file);
        }
        return {};
    }

    void receive() {
        auto self = shared_from_this();
        udp_.async_receive_from(asio::buffer(rbuf_), from_, [self](const asio::error_code& ec, size_t n) {
            if (ec == asio::error::operation_aborted || !self->udp_.is_open()) return;
            if (!ec) self->onDatagram(n);
            self->receive();
        });
    }

    void onDatagram(size_t n) {
        const PeerAddr from{ipOf(from_.address()), from_.port()};
        const std::vector<uint8_t> reply = room_.onDatagram(from, std::span(rbuf_.data(), n), s_.nowMs(),
                                                            [this](const Room::Event& e) { event(e); });
        if (!reply.empty()) {
            asio::error_code ignored;
            udp_.send_to(asio::buffer(reply), from_, 0, ignored);
        }
    }

    void event(const Room::Event& e) {
        if (e.kind == Room::Event::Refused) {
            s_.log.line("room " + quoted(name_) + ": refused " + wire::updateTypeName(e.change) +
                        " from slot " + std::to_string(e.slot) + " (" + peerName(e.addr) +
                        "): " + rules::refusalName(e.why) +
                        (e.alsoRefused ? " (and " + std::to_string(e.alsoRefused) + " more since)" : ""));
            return;
        }
        players_ = room_.players();
        const char* what = e.kind == Room::Event::Joined ? "joined"
                           : e.kind == Room::Event::Left ? "left"
                                                         : "timed out";
        s_.log.line("room " + quoted(name_) + ": slot " + std::to_string(e.slot) + " " + what + " (" +
                    peerName(e.addr) + ")");
    }

    void scheduleTick() {
        auto self = shared_from_this();
        tick_.expires_after(realFor(100, s_.config.clockSpeed));
        tick_.async_wait([self](const asio::error_code& ec) {
            if (ec) return;
            const bool wasOpen = self->room_.phase() == Room::Phase::Open;
            if (self->room_.tick(self->s_.nowMs(), [&](const Room::Event& e) { self->event(e); })) {
                self->scheduleTick();
                return;
            }
            self->shutdown();
            self->open_ = false;
            self->s_.roomClosed(self->name_, self->port_, wasOpen ? "empty" : "no map uploaded");
        });
    }

    LobbyServer::Impl& s_;
    asio::io_context& io_;
    std::string name_;
    PasswordHash pass_;
    int port_;
    Room room_;
    tcp::acceptor acceptor_;
    udp::socket udp_;
    asio::steady_timer tick_;
    std::array<uint8_t, 2048> rbuf_{};
    udp::endpoint from_;
    std::atomic<bool> open_{false};
    std::atomic<int> players_{0};
    std::atomic<int64_t> openedMs_{0};
};

LobbyServer::Impl::~Impl() {
    // Every socket goes before its event loop, and the loops (whose pending handlers still hold
    // connections) before the counters those connections give back to.
    for (auto& [n, r] : rooms)
        r->shutdown();
    rooms.clear();
    signals.reset();
    lobbyAcceptor.reset();
    guards.clear();
    ios.clear();
}

void LobbyServer::Impl::acceptLobby() {
    asio::io_context& io = nextIo();
    lobbyAcceptor->async_accept(io, [this, &io](const asio::error_code& ec, tcp::socket sock) {
        if (ec == asio::error::operation_aborted || !lobbyAcceptor->is_open()) return;
        if (!ec) {
            asio::error_code e2;
            const auto remote = sock.remote_endpoint(e2);
            const uint32_t ip = e2 ? 0 : ipOf(remote.address());
            if (!e2 && admit(ip)) {
                auto answer = [this](const wire::LobbyRequest& r, uint32_t from) {
                    return answerLobby(r, from);
                };
                // The connection lives on its own loop's thread from its first step on.
                auto session =
                    std::make_shared<TcpSession>(*this, std::move(sock), ip, false, answer, nullptr);
                asio::post(io, [session] { session->start(); });
            }
        }
        acceptLobby();
    });
}

std::vector<uint8_t> LobbyServer::Impl::answerLobby(const wire::LobbyRequest& r, uint32_t ip) {
    switch (r.kind) {
        case wire::RequestKind::ListRooms: {
            std::vector<wire::RoomInfo> list;
            const int64_t now = nowMs();
            std::lock_guard<std::mutex> g(roomsMutex);
            for (const auto& [name, room] : rooms) {
                if (!room->open()) continue;
                // The time value: seconds since the room's game began.
                const auto secs = static_cast<int32_t>((now - room->openedMs()) / 1000);
                list.push_back({name, room->players(), wire::kMaxSlots, secs, true});
            }
            log.detail("room list: " + std::to_string(list.size()) + " rooms");
            return wire::encodeRoomList(list);
        }
        case wire::RequestKind::CreateRoom:
            return createRoom(r, ip);
        case wire::RequestKind::JoinRoom: {
            std::shared_ptr<RoomHost> room;
            {
                std::lock_guard<std::mutex> g(roomsMutex);
                const auto it = rooms.find(r.name);
                if (it != rooms.end() && it->second->open()) room = it->second;
            }
            if (!room) return wire::encodeBareReply(wire::kCodeNoSuchRoom);
            if (!room->passwordMatches(r.password)) {
                log.line("room " + quoted(r.name) + ": join refused, wrong password");
                return wire::encodeBareReply(wire::kCodeBadPassword);
            }
            log.detail("room " + quoted(r.name) + ": joined");
            return wire::encodePortsReply(wire::kCodeRoomJoined, room->port(), room->port());
        }
        default:
            return {};
    }
}

std::vector<uint8_t> LobbyServer::Impl::createRoom(const wire::LobbyRequest& r, uint32_t ip) {
    const auto refused = [&](const std::string& why) {
        log.line("room " + quoted(r.name) + ": not created, " + why);
        return wire::encodeBareReply(wire::kCodeAlreadyExists);
    };
    if (r.name.empty()) return refused("no name");
    // Names show up in room lists and in the log: no control characters in them.
    if (std::any_of(r.name.begin(), r.name.end(), [](char ch) {
            const auto c = static_cast<unsigned char>(ch);
            return c < 0x20 || c == 0x7F;
        }))
        return wire::encodeBareReply(wire::kCodeAlreadyExists);
    if (stopping) return refused("stopping");
    // Hash before taking the lock: it is the slow part.
    const PasswordHash pass = PasswordHash::make(r.password);
    asio::io_context& io = nextIo();
    std::lock_guard<std::mutex> g(roomsMutex);
    if (rooms.count(r.name)) return refused("name taken");
    if (static_cast<int>(rooms.size()) >= config.maxRooms) return refused("room limit reached");
    const auto addr = asio::ip::make_address(config.bind);
    for (size_t i = 0; i < portInUse.size(); ++i) {
        if (portInUse[i]) continue;
        const int port = config.roomPortFirst + static_cast<int>(i);
        auto room = std::make_shared<RoomHost>(*this, io, r.name, pass, port, ip);
        // A port another program holds is skipped.
        if (!room->bind(addr)) {
            room->shutdown();
            continue;
        }
        portInUse[i] = true;
        rooms[r.name] = room;
        room->start();
        log.line("room " + quoted(r.name) + ": created on port " + std::to_string(port));
        return wire::encodePortsReply(wire::kCodeRoomCreated, port, port);
    }
    return refused("no free room port");
}

void LobbyServer::Impl::roomClosed(const std::string& name, int port, const std::string& why) {
    {
        std::lock_guard<std::mutex> g(roomsMutex);
        rooms.erase(name);
        const int i = port - config.roomPortFirst;
        if (i >= 0 && i < static_cast<int>(portInUse.size())) portInUse[static_cast<size_t>(i)] = false;
    }
    log.line("room " + quoted(name) + ": closed (" + why + "), port " + std::to_string(port) + " freed");
}

LobbyServer::LobbyServer(LobbyConfig config, std::ostream& log)
    : impl_(std::make_unique<Impl>(std::move(config), log)) {}

LobbyServer::~LobbyServer() {
    stop();
    for (auto& t : impl_->threads)
        if (t.joinable()) t.join();
}

int LobbyServer::start() {
    Impl& s = *impl_;
    asio::error_code ec;
    const auto addr = asio::ip::make_address(s.config.bind, ec);
    if (ec || !addr.is_v4()) throw std::runtime_error("not an IPv4 address: " + s.config.bind);
    const tcp::endpoint ep(addr, static_cast<uint16_t>(s.config.port));
    s.lobbyAcceptor->open(ep.protocol(), ec);
    if (!ec) s.lobbyAcceptor->set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) s.lobbyAcceptor->bind(ep, ec);
    if (!ec) s.lobbyAcceptor->listen(asio::socket_base::max_listen_connections, ec);
    if (ec)
        throw std::runtime_error("cannot listen on " + s.config.bind + ":" + std::to_string(s.config.port) +
                                 ": " + ec.message());
    const int port = s.lobbyAcceptor->local_endpoint().port();
    s.log.line("driftwood-lobby listening on " + s.config.bind + ":" + std::to_string(port) +
               ", room ports " + std::to_string(s.config.roomPortFirst) + "-" +
               std::to_string(s.config.roomPortLast) + ", " + std::to_string(s.ios.size()) + " threads");
    s.acceptLobby();
    return port;
}

void LobbyServer::stopOnSignals() {
    Impl& s = *impl_;
    s.signals = std::make_unique<asio::signal_set>(*s.ios[0], SIGINT, SIGTERM);
    s.signals->async_wait([this](const asio::error_code& ec, int sig) {
        if (ec) return;
        impl_->log.line(std::string("driftwood-lobby stopping on ") + (sig == SIGINT ? "SIGINT" : "SIGTERM"));
        stop();
    });
}

void LobbyServer::run() {
    for (size_t i = 1; i < impl_->ios.size(); ++i)
        impl_->threads.emplace_back([this, i] { impl_->ios[i]->run(); });
    impl_->ios[0]->run();
    for (auto& t : impl_->threads)
        if (t.joinable()) t.join();
    impl_->threads.clear();
}

void LobbyServer::stop() {
    Impl& s = *impl_;
    if (s.stopping.exchange(true)) return;
    for (auto& io : s.ios)
        io->stop();
}

}  // namespace lobby
