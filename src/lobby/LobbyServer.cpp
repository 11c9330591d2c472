/*
 * Runs a game lobby: it lists, creates and joins rooms, holds each room on a TCP and UDP port of
 * its own, and can share rooms with other hosts through a directory. A connection brings one
 * request to an answering function and gets its reply through a callback, which may be called from
 * another thread. Password hashing goes to a thread pool, while a socket, a timer or a room's game
 * state stays on one event loop. Room and session tables are shared under mutexes. start() comes
 * before run(), which blocks until a stop or a finished drain.
 */
#include "lobby/LobbyServer.h"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <asio.hpp>
#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <vector>

#include "formats/wire/LobbyMessages.h"
#include "lobby/Capacity.h"
#include "lobby/Connections.h"
#include "lobby/Directory.h"
#include "lobby/HashPool.h"
#include "lobby/Listen.h"
#include "lobby/Metrics.h"
#include "lobby/MetricsHttp.h"
#include "lobby/Password.h"
#include "lobby/PasswordGuard.h"
#include "lobby/PeerLink.h"

namespace lobby {

using asio::ip::tcp;
using asio::ip::udp;

// The lock covers a whole line, so lines from different threads do not mix; std::endl flushes, so
// a line is out before the call returns.
void Log::write(const std::string& s) {
    std::lock_guard<std::mutex> g(m_);
    out_ << s << std::endl;
}

// A token bucket: a logged refusal costs one token, and tokens come back at kPerSecond up to
// kBurst. With the bucket empty, refusals are just counted. If three were left out, the next one
// logged ends with "(3 more refusals not logged before this one)".
void Log::refusal(const std::string& s) {
    uint64_t leftOut = 0;
    {
        std::lock_guard<std::mutex> g(limitM_);
        const auto now = std::chrono::steady_clock::now();
        tokens_ =
            std::min(kBurst, tokens_ + std::chrono::duration<double>(now - refilled_).count() * kPerSecond);
        // Moved on even when the refusal is then left out: the time up to now has been turned into
        // a fraction of a token already and must not be counted twice.
        refilled_ = now;
        if (tokens_ < 1) {
            ++leftOut_;
            return;
        }
        tokens_ -= 1;
        leftOut = std::exchange(leftOut_, 0);
    }
    // Written after limitM_ is let go, so a slow log stream does not hold up threads whose
    // refusals are merely counted.
    line(leftOut ? s + " (" + std::to_string(leftOut) + " more refusals not logged before this one)" : s);
}

namespace {

std::string quoted(const std::string& name) {
    return "\"" + name + "\"";
}

// Addresses travel through the lobby as 32-bit numbers; one that is not IPv4 becomes 0.
uint32_t ipOf(const asio::ip::address& a) {
    return a.is_v4() ? a.to_v4().to_uint() : 0;
}

// Real time for a span of the server's (possibly faster) clock.
std::chrono::microseconds realFor(int64_t ms, double speed) {
    // At speed 10 a span of 100 ms becomes 10,000 microseconds. The floor of 200 keeps a very fast
    // clock from turning timers into a busy loop: at speed 1000 the same span would be 100, and
    // becomes 200.
    return std::chrono::microseconds(std::max<int64_t>(200, static_cast<int64_t>(1000.0 * ms / speed)));
}

// Real time that does not jump, for heartbeats and the connection table. It is not scaled by
// clockSpeed, unlike Impl::nowMs().
int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Wall-clock time, the one clock whose values mean something on another host; it can jump when the
// system's clock is set.
int64_t wallMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A host-to-host request is answered within this; the game itself gives up after 10 s.
constexpr int64_t kPeerTimeoutMs = 5'000;

bool validRoomName(const std::string& name) {
    // Names show up in room lists and in the log: no control characters in them.
    return !name.empty() && std::none_of(name.begin(), name.end(), [](char ch) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // count as below 0x20, which would refuse every UTF-8 name with a letter outside ASCII.
        const auto c = static_cast<unsigned char>(ch);
        return c < 0x20 || c == 0x7F;
    });
}

// Counts the entries of the process's descriptor directory, leaving out "." and "..". With 12
// entries, one is the descriptor opendir() opened for this count, so the result is 11. It is -1
// when the directory cannot be read.
int64_t openFds() {
    DIR* d = opendir("/proc/self/fd");
    if (!d) return -1;
    int64_t n = 0;
    while (const dirent* e = readdir(d))
        n += e->d_name[0] != '.' ? 1 : 0;
    closedir(d);
    return n - 1;  // the directory's own descriptor
}

// What a request came to: the reply's bytes (empty: close without one) and how it ended.
struct Answer {
    // TcpSession::finish() closes the connection without writing when this is empty, which is how
    // malformed requests on the lobby port end.
    std::vector<uint8_t> bytes;
    Outcome outcome = Outcome::Ok;
};

// Pairs the code the game sees with the outcome for metrics and for placeRoom(); several outcomes
// can share one code.
Answer refusedWith(uint32_t code, Outcome o) {
    return {wire::encodeBareReply(code), o};
}

}  // namespace

class RoomHost;
class TcpSession;

struct LobbyServer::Impl {
    // Members are built in the order of their declaration, not of this list: config has to stay
    // ahead of log, notes, conns and pool, which all read it.
    Impl(LobbyConfig c, std::ostream& out)
        : config(std::move(c)),
          log(out, config.logLevel),
          notes(sizeToHost(config, readHost())),
          conns({config.maxConnections, config.maxConnectionsPerAddress, config.maxWaitingPerAddress}),
          pool(config.hashThreads, 256) {
        for (int i = 0; i < config.threads; ++i) {
            // The hint of 1 tells Asio that a single thread runs this loop, and run() must keep to
            // that. The work guard keeps a loop with nothing to do from returning.
            ios.push_back(std::make_unique<asio::io_context>(1));
            guards.emplace_back(asio::make_work_guard(*ios.back()));
            // Begins at the present time, so that healthPage() does not take a loop for stuck
            // before its first heartbeat.
            beats.push_back(std::make_unique<std::atomic<int64_t>>(steadyMs()));
        }
        // Entry i stands for port roomPortFirst + i: a range of 7000 to 7009 gives 10 entries. A
        // range whose end lies before its start gives an empty table, and creates then end with
        // "no free room port".
        portInUse.assign(static_cast<size_t>(std::max(0, config.roomPortLast - config.roomPortFirst + 1)),
                         false);
        lobbyAcceptor = std::make_unique<tcp::acceptor>(*ios[0]);
        acceptRetry = std::make_unique<asio::steady_timer>(*ios[0]);
        started = std::chrono::steady_clock::now();
    }

    // The server's own clock: it begins at 0 with this object and runs clockSpeed times as fast as
    // real time. Two real seconds at speed 10 are 20,000 ms here.
    int64_t nowMs() const {
        const auto real = std::chrono::steady_clock::now() - started;
        return static_cast<int64_t>(std::chrono::duration<double, std::milli>(real).count() *
                                    config.clockSpeed);
    }
    // Deals the loops out in turn. The index is atomic because the lobby's loop, the hashing
    // threads and others all call this.
    asio::io_context& nextIo() { return *ios[nextIoIndex++ % ios.size()]; }

    // A new connection from `sock`; false when it was refused. Connections that gave way to it are
    // closed on their own loops.
    std::optional<uint64_t> admit(uint32_t ip);
    void track(uint64_t id, const std::shared_ptr<TcpSession>& s);
    void release(uint64_t id);

    void acceptLobby();
    void heartbeat(size_t i);
    using Done = std::function<void(Answer)>;
    // `r` lives just until the call returns, and its password is wiped then. An answer that comes
    // later needs its own copy of whatever it uses.
    void answerLobby(wire::LobbyRequest& r, uint32_t ip, Done done);
    std::vector<wire::RoomInfo> roomList();
    void createRoom(wire::LobbyRequest& r, uint32_t ip, Done done);
    // On this host; `reservedPort` (0: none) is the port the directory reserved for it, tried
    // first.
    void createHere(std::shared_ptr<std::string> name, std::shared_ptr<Secret> secret, uint32_t ip,
                    int reservedPort, Done done);
    // Through the directory, on the host it picks (not one of `skip`).
    void placeRoom(std::shared_ptr<std::string> name, std::shared_ptr<Secret> secret, uint32_t ip,
                   std::vector<std::string> skip, Done done);
    void joinRoom(wire::LobbyRequest& r, uint32_t ip, Done done);
    void joinHere(std::shared_ptr<RoomHost> room, std::shared_ptr<Secret> secret, uint32_t ip, Done done);
    // Hands a create or a join to the host at `peer`, and its answer to `done`.
    void forward(PeerRequest::Kind kind, const std::string& peer, int port, const std::string& name,
                 const Secret& secret, uint32_t ip, Done done);
    void answerPeer(PeerRequest& r, PeerServer::Reply reply);
    std::vector<HeldRoom> heldRooms();
    void roomClosed(RoomHost& room, const std::string& why);
    void drain();
    void drainOnSignal();
    void stopIfDrained();
    // Starts the host-to-host channel and the directory's thread.
    void joinFleet();
    HttpPage metricsPage();
    HttpPage healthPage();

    LobbyConfig config;
    Log log;
    // What sizeToHost() had to say, kept until LobbyServer::start() logs it.
    std::vector<std::string> notes;
    // Loop 0 carries the lobby acceptor, the signal handlers and the metrics and host-to-host
    // servers, and runs on the thread that calls run(). Connections and rooms are dealt out over
    // all loops.
    std::vector<std::unique_ptr<asio::io_context>> ios;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
    // beats[i] is written by loop i and read by the health and metrics pages, hence atomic. The
    // indexes match those of ios and beatTimers.
    std::vector<std::unique_ptr<std::atomic<int64_t>>> beats;
    std::vector<std::unique_ptr<asio::steady_timer>> beatTimers;
    std::atomic<size_t> nextIoIndex{0};
    std::unique_ptr<tcp::acceptor> lobbyAcceptor;
    std::unique_ptr<asio::steady_timer> acceptRetry;
    std::unique_ptr<asio::signal_set> signals, drainSignal;
    std::unique_ptr<MetricsHttp> http;
    std::chrono::steady_clock::time_point started;
    // Set once, by whichever comes first of stop() and stopIfDrained(); that caller stops the
    // loops. Creates look at it too.
    std::atomic<bool> stopping{false};
    // Set once by drain() and not taken back. Rooms that exist or are being created go on.
    std::atomic<bool> draining{false};
    Metrics metrics;

    // In a fleet: the directory, and the host-to-host channel with the address it is known by.
    std::unique_ptr<Directory> directory;
    std::unique_ptr<PeerServer> peers;
    // The address of this host's own channel, handed to askPeer() with each forwarded request.
    std::string peerIp;

    // Guards rooms, portInUse, roomsOf and creating, which have to change together. It is not
    // recursive: unreserve, stopIfDrained() and roomClosed() take it themselves and must be called
    // without it.
    std::mutex roomsMutex;
    // Rooms still waiting for their map are in here as well and hold their name and port;
    // RoomHost::open() tells them apart.
    std::map<std::string, std::shared_ptr<RoomHost>> rooms;
    std::vector<bool> portInUse;
    // Rooms per creating address, those being created included.
    std::unordered_map<uint32_t, int> roomsOf;
    // Creates that passed the limits in createHere() but are not in `rooms` yet. The two are added
    // up wherever the room limit or the end of a drain is decided.
    int creating = 0;

    ConnectionTable conns;
    std::mutex sessionsMutex;
    // Weak, so that the table does not keep a connection alive: a session lives through its own
    // pending handlers.
    std::unordered_map<uint64_t, std::weak_ptr<TcpSession>> sessions;
    PasswordGuard passwords;
    HashPool pool;
    std::vector<std::thread> threads;

    ~Impl();
};

// One TCP connection: one request in, one reply out, within the step time-outs and the
// connection's lifetime. `answer` starts on the connection's own event loop and may finish on
// another thread: the reply is written back on the connection's loop.
class TcpSession : public std::enable_shared_from_this<TcpSession> {
public:
    using Answerer = std::function<void(wire::LobbyRequest&, uint32_t ip, LobbyServer::Impl::Done)>;

    // `uploads` is true on a room's port and false on the lobby port, where a limit of 0 is handed
    // to the framing. Both timers use the socket's executor, so their handlers run on the same
    // loop as the reads.
    TcpSession(LobbyServer::Impl& s, tcp::socket sock, uint32_t ip, uint64_t id, bool uploads, Answerer a)
        : s_(s),
          sock_(std::move(sock)),
          step_(sock_.get_executor()),
          life_(sock_.get_executor()),
          ip_(ip),
          id_(id),
          maxUpload_(uploads ? s.config.maxUpload : 0),
          answer_(std::move(a)) {
        // Room for any request but an upload, so that a password never moves in memory.
        buf_.reserve(2048);
    }
    // Also covers a session dropped without close(), such as one whose handlers are destroyed with
    // their loop. After close() the second release finds no entry in the session table.
    ~TcpSession() {
        wipe(buf_.data(), buf_.capacity());
        s_.release(id_);
    }

    // Must run on the connection's own loop, and after make_shared: shared_from_this() does not
    // work inside the constructor.
    void start() {
        auto self = shared_from_this();
        life_.expires_after(realFor(s_.config.connectionLifetimeMs, s_.config.clockSpeed));
        life_.async_wait([self](const asio::error_code& ec) {
            if (!ec) self->timedOut("lifetime over");
        });
        armStep(s_.config.firstBytesMs);
        read();
    }

    // Another connection needed its place: closed on its own loop.
    void giveWay() {
        auto self = shared_from_this();
        // close() touches the socket and closed_, which belong to the connection's loop, while
        // this is called from the loop that accepted the newer connection.
        asio::post(sock_.get_executor(), [self] { self->close("gave way to a newer one"); });
    }

private:
    void armStep(int64_t ms) {
        auto self = shared_from_this();
        // Setting a new expiry cancels the pending wait, whose handler then gets an error and
        // returns. That is how each step's limit replaces the one before it.
        step_.expires_after(realFor(ms, s_.config.clockSpeed));
        step_.async_wait([self](const asio::error_code& ec) {
            if (!ec) self->timedOut("step timed out");
        });
    }

    void timedOut(const char* why) {
        if (closed_) return;
        s_.metrics.connection(ConnectionEvent::TimedOut);
        close(why);
    }

    // Makes room behind the bytes received so far and asks for more. One read is outstanding at a
    // time, since the next begins only from onBytes(), so the buffer may be moved here.
    void read() {
        auto self = shared_from_this();
        const size_t have = buf_.size();
        // Only an upload grows past the first buffer.
        if (have == buf_.capacity())
            buf_.reserve(std::min(buf_.capacity() * 4, maxUpload_ + wire::kUploadHeaderSize));
        // On a room's port the capacity grows from 2048 to 8192 and on by four, up to the largest
        // upload and its header. A single read still takes at most 65536 bytes.
        const size_t room = std::min<size_t>(buf_.capacity() - have, 65536);
        buf_.resize(have + room);
        sock_.async_read_some(asio::buffer(buf_.data() + have, room),
                              [self, have](const asio::error_code& ec, size_t n) {
                                  // The buffer was enlarged for the read; cut back to what
                                  // arrived, or the framing would take the zero filling for
                                  // received bytes.
                                  self->buf_.resize(have + (ec ? 0 : n));
                                  if (ec) return self->close(nullptr);
                                  // Keeps the connection's last sign of life for the table that
                                  // decides which connections give way.
                                  self->s_.conns.heard(self->id_, steadyMs());
                                  self->onBytes();
                              });
    }

    // Looks at the whole buffer again after every read: an incomplete request goes back to read(),
    // a malformed or complete one goes on to finish(), at once or through answer_.
    void onBytes() {
        const wire::RequestFrame f = wire::frameRequest(buf_, maxUpload_);
        if (f.status == wire::RequestFrame::Incomplete) {
            // The buffer is full and may not grow, yet the request is still incomplete: no further
            // read could complete it.
            if (buf_.size() >= buf_.capacity() && buf_.capacity() >= maxUpload_ + wire::kUploadHeaderSize)
                return close("request too large");
            // Steps: the request's head (what tells its length), then the rest of it (a map).
            if (!inBody_ && buf_.size() >= wire::kUploadHeaderSize) {
                // The flag lets the body's time-out start once. Re-arming it on each read would
                // give a slow sender a new allowance with every byte.
                inBody_ = true;
                armStep(s_.config.stepTimeoutMs);
            }
            return read();
        }
        s_.conns.answering(id_);
        // Start of the answering time that finish() reports; how long the client took to send does
        // not count.
        whole_ = std::chrono::steady_clock::now();
        // Limits the answer and the writing of the reply together, since finish() does not arm a
        // step of its own.
        armStep(s_.config.stepTimeoutMs);
        if (f.status == wire::RequestFrame::Malformed) {
            s_.log.detail("refused request: " + f.error);
            // On a room's port an upload refused before its bytes arrive (too large) still gets its
            // failure code.
            return finish(maxUpload_ > 0 ? refusedWith(wire::kCodeAlreadyExists, Outcome::Malformed)
                                         : Answer{{}, Outcome::Malformed},
                          std::nullopt);
        }
        wire::Decoded<wire::LobbyRequest> req = wire::decodeRequest(std::span(buf_).first(f.length));
        // The received bytes may hold a password and are not needed any more: from here on only
        // `req` is read.
        wipe(buf_.data(), buf_.capacity());
        buf_.clear();
        if (!req.ok()) {
            s_.log.detail("refused request: " + req.error);
            return finish({{}, Outcome::Malformed}, std::nullopt);
        }
        // Kept in the session because the answer may come long after `req` is gone.
        kind_ = req.value.kind;
        auto self = shared_from_this();
        auto ex = sock_.get_executor();
        // The callback may run on a hashing thread, the directory's thread or another loop.
        // Posting the answer back means closed_, out_ and the socket are touched by one thread and
        // need no lock.
        answer_(req.value, ip_, [self, ex](Answer a) {
            asio::post(ex, [self, a = std::move(a)]() mutable { self->finish(std::move(a), self->kind_); });
        });
        // The answering function has returned and holds its own copy if it still has to check the
        // password, so this one can go.
        wipe(req.value.password.data(), req.value.password.capacity());
    }

    // An answer that arrives after a time-out or after the connection gave way is dropped here and
    // does not count as a request in the metrics.
    void finish(Answer a, std::optional<wire::RequestKind> kind) {
        if (closed_) return;
        s_.metrics.request(kind, a.outcome,
                           std::chrono::duration<double>(std::chrono::steady_clock::now() - whole_).count());
        if (a.bytes.empty()) return close(nullptr);
        // Moved into the session because async_write() reads the buffer until its handler runs,
        // well after this function has returned.
        out_ = std::move(a.bytes);
        auto self = shared_from_this();
        asio::async_write(sock_, asio::buffer(out_), [self](const asio::error_code&, size_t) {
            asio::error_code ignored;
            // Ends the sending side first, so that the client sees the end of the reply before the
            // socket is closed.
            self->sock_.shutdown(tcp::socket::shutdown_send, ignored);
            self->close(nullptr);
        });
    }

    // The one way a connection ends on its loop; later calls do nothing. A null `why` is an
    // ordinary end and is not logged.
    void close(const char* why) {
        if (closed_) return;
        closed_ = true;
        if (why) s_.log.detail(std::string("connection closed: ") + why);
        asio::error_code ignored;
        sock_.close(ignored);
        // Both timers' handlers hold the session. Without these cancels it would stay in memory
        // until its lifetime ran out.
        step_.cancel();
        life_.cancel();
        // Gives the place back at once, not when the last handler lets go of the session; a
        // running password check can keep it for a while.
        s_.release(id_);
    }

    LobbyServer::Impl& s_;
    tcp::socket sock_;
    asio::steady_timer step_, life_;
    uint32_t ip_;
    uint64_t id_;
    // 0 on the lobby port. onBytes() also uses it to tell the two kinds of port apart when a
    // request is malformed.
    size_t maxUpload_;
    Answerer answer_;
    std::vector<uint8_t> buf_, out_;
    std::chrono::steady_clock::time_point whole_;
    std::optional<wire::RequestKind> kind_;
    bool inBody_ = false;
    bool closed_ = false;
};

// Asks the table for a place and closes the connections it chose to evict. Those are dealt with
// first, whether or not the newcomer got its place; an id of 0 means it did not.
std::optional<uint64_t> LobbyServer::Impl::admit(uint32_t ip) {
    const ConnectionTable::Admission a = conns.admit(ip, steadyMs());
    for (uint64_t victim : a.evicted) {
        metrics.connection(ConnectionEvent::GaveWay);
        // Declared outside the lock's scope on purpose: if this turns out to be the last
        // reference, ~TcpSession() runs release(), which takes sessionsMutex and would deadlock
        // inside the block.
        std::shared_ptr<TcpSession> s;
        {
            std::lock_guard<std::mutex> g(sessionsMutex);
            const auto it = sessions.find(victim);
            if (it != sessions.end()) s = it->second.lock();
        }
        if (s) s->giveWay();
    }
    if (a.id == 0) {
        metrics.connection(ConnectionEvent::Refused);
        return std::nullopt;
    }
    metrics.connection(ConnectionEvent::Accepted);
    return a.id;
}

// Called after admit() and before the session starts, so that a later admit() can find the
// connection and make it give way.
void LobbyServer::Impl::track(uint64_t id, const std::shared_ptr<TcpSession>& s) {
    std::lock_guard<std::mutex> g(sessionsMutex);
    sessions[id] = s;
}

// Reached from close() and again from the destructor; erasing an id that is already gone does
// nothing.
void LobbyServer::Impl::release(uint64_t id) {
    conns.release(id);
    std::lock_guard<std::mutex> g(sessionsMutex);
    sessions.erase(id);
}

// One room on its event loop: its Room, its TCP port, its UDP port and its tick.
class RoomHost : public std::enable_shared_from_this<RoomHost> {
public:
    // name_ is declared ahead of room_, which is built from it. No socket is opened here; bind()
    // does that and can fail.
    RoomHost(LobbyServer::Impl& s, asio::io_context& io, std::string name, PasswordHash pass, int port,
             uint32_t creatorIp, int reservedPort)
        : s_(s),
          io_(io),
          name_(std::move(name)),
          pass_(pass),
          port_(port),
          creatorIp_(creatorIp),
          reservedPort_(reservedPort),
          room_(name_, s.nowMs(), creatorIp, s.config.room, static_cast<uint32_t>(std::random_device{}())),
          acceptor_(io),
          udp_(io),
          tick_(io) {}

    // Binds both ports; false when either is taken.
    bool bind(const asio::ip::address& addr) {
        // Once a step fails, the rest are skipped. The TCP socket may be bound by then with the
        // UDP one refused, so the caller follows a false with shutdown() to let go of the port.
        asio::error_code ec;
        acceptor_.open(tcp::v4(), ec);
        if (!ec) acceptor_.set_option(tcp::acceptor::reuse_address(true), ec);
        if (!ec) acceptor_.bind(tcp::endpoint(addr, static_cast<uint16_t>(port_)), ec);
        if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
        if (!ec) udp_.open(udp::v4(), ec);
        // The same number as the TCP port: create and join replies name the room's port twice,
        // once for each protocol.
        if (!ec) udp_.bind(udp::endpoint(addr, static_cast<uint16_t>(port_)), ec);
        return !ec;
    }

    void start() {
        auto self = shared_from_this();
        // Called from a hashing thread. Sockets, timer and room_ belong to the loop from here on,
        // so even the first accept is posted there.
        asio::post(io_, [self] {
            self->accept();
            self->receive();
            self->scheduleTick();
        });
    }

    // Called from other threads: only what never changes, or is atomic.
    const std::string& name() const { return name_; }
    const PasswordHash& password() const { return pass_; }
    uint32_t creatorIp() const { return creatorIp_; }
    // Turned on by an accepted map upload and off when the room ends. Lists and joins treat a room
    // that is not open as absent.
    bool open() const { return open_.load(); }
    int players() const { return players_.load(); }
    int64_t openedMs() const { return openedMs_.load(); }
    int64_t openedWallMs() const { return openedWallMs_.load(); }
    int port() const { return port_; }
    // May differ from port(): createHere() takes another port when the reserved one is held.
    // heldRooms() reports both.
    int reservedPort() const { return reservedPort_; }
    const RelayCounts& counts() const { return counts_; }

    // Closing the sockets and cancelling the tick ends every pending handler with an error. Those
    // handlers see a closed socket, do not start again, and drop the references that kept the room
    // alive.
    void shutdown() {
        asio::error_code ignored;
        acceptor_.close(ignored);
        udp_.close(ignored);
        tick_.cancel();
    }

private:
    void accept() {
        auto self = shared_from_this();
        // The socket is accepted onto the room's own loop, so its sessions call answer() on the
        // thread that owns room_ and no lock is needed.
        acceptor_.async_accept(io_, [self](const asio::error_code& ec, tcp::socket sock) {
            if (ec == asio::error::operation_aborted || !self->acceptor_.is_open()) return;
            if (!ec) return self->serve(std::move(sock)), self->accept();
            // Out of file descriptors, most likely: wait a little rather than spin.
            self->acceptRetry_ =
                std::make_unique<asio::steady_timer>(self->io_, std::chrono::milliseconds(100));
            self->acceptRetry_->async_wait([self](const asio::error_code& e) {
                if (!e && self->acceptor_.is_open()) self->accept();
            });
        });
    }

    // A return before the session exists destroys `sock`, which closes the connection without a
    // reply. That happens when the client is already gone or admit() refuses it.
    void serve(tcp::socket sock) {
        asio::error_code ec;
        const auto remote = sock.remote_endpoint(ec);
        if (ec) return;
        const uint32_t ip = ipOf(remote.address());
        // Connections to a room count in the same table, and against the same limits, as those to
        // the lobby port.
        const std::optional<uint64_t> id = s_.admit(ip);
        if (!id) return;
        auto self = shared_from_this();
        auto answer = [self](wire::LobbyRequest& r, uint32_t from, LobbyServer::Impl::Done done) {
            self->answer(r, from, std::move(done));
        };
        auto session = std::make_shared<TcpSession>(s_, std::move(sock), ip, *id, true, answer);
        s_.track(*id, session);
        // Started directly, without a post as in acceptLobby(): this already runs on the
        // connection's loop.
        session->start();
    }

    // Runs on the room's loop. An upload is answered at once; a download has to pass the password
    // check on the pool first.
    void answer(wire::LobbyRequest& r, uint32_t ip, LobbyServer::Impl::Done done) {
        const int64_t now = s_.nowMs();
        if (r.kind == wire::RequestKind::UploadMap) {
            std::string why;
            if (!room_.upload(r.mapFile, ip, now, &why)) {
                s_.log.refusal("room " + quoted(name_) + ": map upload refused (" +
                               std::to_string(r.mapFile.size()) + " bytes): " + why);
                return done(refusedWith(wire::kCodeAlreadyExists, Outcome::NotStored));
            }
            // The times are stored before open_, so that a thread that sees the room open also
            // finds a valid opening time, and its age does not come out as counted from 0.
            openedMs_ = now;
            openedWallMs_ = wallMs();
            open_ = true;
            if (s_.directory) s_.directory->poke();
            s_.log.line("room " + quoted(name_) + ": map uploaded (" + std::to_string(r.mapFile.size()) +
                        " bytes)");
            return done({wire::encodeBareReply(wire::kCodeMapUploaded), Outcome::Ok});
        }
        if (r.kind != wire::RequestKind::DownloadMap) return done({{}, Outcome::Malformed});
        if (room_.phase() != Room::Phase::Open)
            return done(refusedWith(wire::kCodeNoSuchRoom, Outcome::NoSuchRoom));
        // Each check that begins here ends in exactly one finish(), from the hashing job or from
        // the busy branch. An empty result means too many wrong passwords, and nothing is hashed.
        const std::optional<PasswordGuard::Check> check = s_.passwords.begin(ip, name_, now);
        if (!check) {
            s_.log.refusal("room " + quoted(name_) + ": download refused, too many wrong passwords");
            return done(refusedWith(wire::kCodeBadPassword, Outcome::Backoff));
        }
        auto self = shared_from_this();
        // A copy that the pool's job owns: `r` is gone by the time the job runs.
        auto secret = std::make_shared<Secret>(r.password);
        // Hashing on the loop would hold up the room's datagrams and ticks. The first function
        // runs when the pool takes the job, the second when it is too busy to.
        s_.pool.submit(
            ip,
            [self, ip, secret, check, done] {
                const bool ok = self->pass_.matches(secret->view());
                self->s_.passwords.finish(*check, ok, self->s_.nowMs());
                // The download itself reads the room: back on its loop.
                asio::post(self->io_, [self, ip, ok, done] {
                    if (!ok) {
                        self->s_.log.refusal("room " + quoted(self->name_) +
                                             ": download refused, wrong password");
                        return done(refusedWith(wire::kCodeBadPassword, Outcome::BadPassword));
                    }
                    // Asked a second time because the room may have ended while the check waited
                    // in the pool.
                    if (self->room_.phase() != Room::Phase::Open)
                        return done(refusedWith(wire::kCodeNoSuchRoom, Outcome::NoSuchRoom));
                    const std::vector<uint8_t> file = self->room_.download(ip, self->s_.nowMs());
                    self->s_.log.line("room " + quoted(self->name_) + ": map downloaded (" +
                                      std::to_string(file.size()) + " bytes)");
                    done({wire::encodeMapReply(file), Outcome::Ok});
                });
            },
            [self, check, done] {
                // Not checked: it counts as nothing.
                self->s_.passwords.finish(*check, true, self->s_.nowMs());
                done(refusedWith(wire::kCodeBadPassword, Outcome::Busy));
            });
    }

    // The next receive begins after onDatagram() has returned, since rbuf_ and from_ are used
    // again for each datagram. An error other than the closing of the socket does not end the
    // loop.
    void receive() {
        auto self = shared_from_this();
        udp_.async_receive_from(asio::buffer(rbuf_), from_, [self](const asio::error_code& ec, size_t n) {
            if (ec == asio::error::operation_aborted || !self->udp_.is_open()) return;
            if (!ec) self->onDatagram(n);
            self->receive();
        });
    }

    void onDatagram(size_t n) {
        counts_.datagramsIn.add();
        counts_.bytesIn.add(n);
        const PeerAddr from{ipOf(from_.address()), from_.port()};
        // Runs the datagram through the room, which may report events while doing so. What comes
        // back goes to the sender; an empty reply means there is nothing to send.
        const std::vector<uint8_t> reply = room_.onDatagram(from, std::span(rbuf_.data(), n), s_.nowMs(),
                                                            [this](const Room::Event& e) { event(e); });
        if (!reply.empty()) {
            // A reply that cannot be sent is dropped, as UDP might lose it on the way in any case.
            asio::error_code ignored;
            udp_.send_to(asio::buffer(reply), from_, 0, ignored);
            counts_.datagramsOut.add();
            counts_.bytesOut.add(reply.size());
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
        // Copied into an atomic because room lists and metrics read it from other threads, where
        // room_ must not be touched.
        players_ = room_.players();
        s_.metrics.slot(e.kind);
        // Indexed by the event's kind, so the order has to match the first four values of
        // Room::Event. Refused has been dealt with above and must not reach this.
        static const char* what[] = {"joined", "left", "timed out", "returned"};
        s_.log.line("room " + quoted(name_) + ": slot " + std::to_string(e.slot) + " " + what[e.kind] + " (" +
                    peerName(e.addr) + ")");
    }

    // The metrics hear of the changes the room refused since the last tick.
    void countRefusals() {
        // The room's counts only grow, so the metrics get the difference to the last call: 7
        // refusals for a reason now and 5 counted before add 2. Equal totals mean there is nothing
        // to compare.
        const RefusalCounts& now = room_.refusals();
        if (now.total == refusalsCounted_.total) return;
        for (int i = 0; i < rules::kRefusalCount; ++i)
            if (const uint64_t n = now.byReason[i] - refusalsCounted_.byReason[i])
                s_.metrics.refusedChanges(rules::refusalKey(static_cast<rules::Refusal>(i)), n);
        refusalsCounted_ = now;
    }

    // One tick each 100 ms of the server's clock, so every 10 real milliseconds at speed 10. A
    // false from Room::tick() means that the room has ended.
    void scheduleTick() {
        auto self = shared_from_this();
        tick_.expires_after(realFor(100, s_.config.clockSpeed));
        tick_.async_wait([self](const asio::error_code& ec) {
            if (ec) return;
            // Read before the tick, which may end the room and change its phase; it picks the
            // reason that goes into the log.
            const bool wasOpen = self->room_.phase() == Room::Phase::Open;
            // Comes before the tick so that the refusals of a room's last interval are counted
            // too.
            self->countRefusals();
            if (self->room_.tick(self->s_.nowMs(), [&](const Room::Event& e) { self->event(e); })) {
                self->scheduleTick();
                return;
            }
            // The sockets are closed before roomClosed() marks the port as free. The other way
            // round, a new room could pick the port while it was still bound.
            self->shutdown();
            self->open_ = false;
            // roomClosed() erases the table's reference; the handler's `self` keeps the object
            // valid until the call is over.
            self->s_.roomClosed(*self, wasOpen ? "empty" : "no map uploaded");
        });
    }

    LobbyServer::Impl& s_;
    asio::io_context& io_;
    std::string name_;
    PasswordHash pass_;
    int port_;
    uint32_t creatorIp_;
    int reservedPort_;
    Room room_;
    tcp::acceptor acceptor_;
    udp::socket udp_;
    asio::steady_timer tick_;
    std::unique_ptr<asio::steady_timer> acceptRetry_;
    // The kernel cuts a longer datagram to this size.
    std::array<uint8_t, 2048> rbuf_{};
    // The sender of the datagram in rbuf_, valid until the next receive.
    udp::endpoint from_;
    std::atomic<bool> open_{false};
    std::atomic<int> players_{0};
    std::atomic<int64_t> openedMs_{0};
    std::atomic<int64_t> openedWallMs_{0};
    RelayCounts counts_;
    // The counts as of the last countRefusals(), against which the next call takes its difference.
    RefusalCounts refusalsCounted_;
};

// ~LobbyServer() has joined the loops' threads by now, so handlers are no longer run here, just
// destroyed.
LobbyServer::Impl::~Impl() {
    // Every socket goes before its event loop, and the loops (whose pending handlers still hold
    // connections) before the counters those connections give back to. The directory's thread
    // and the hashing threads stop first: their jobs hold connections and rooms too.
    if (directory) directory->stop(false);
    pool.stop();
    peers.reset();
    http.reset();
    for (auto& [n, r] : rooms)
        r->shutdown();
    rooms.clear();
    signals.reset();
    drainSignal.reset();
    lobbyAcceptor.reset();
    acceptRetry.reset();
    beatTimers.clear();
    guards.clear();
    ios.clear();
}

void LobbyServer::Impl::acceptLobby() {
    // Picked before the accept, because the new socket is bound to the loop it is accepted onto.
    // The handler itself runs on loop 0, the acceptor's.
    asio::io_context& io = nextIo();
    lobbyAcceptor->async_accept(io, [this, &io](const asio::error_code& ec, tcp::socket sock) {
        if (ec == asio::error::operation_aborted || !lobbyAcceptor->is_open()) return;
        if (ec) {
            // Out of file descriptors, most likely: wait a little rather than spin.
            acceptRetry->expires_after(std::chrono::milliseconds(100));
            acceptRetry->async_wait([this](const asio::error_code& e) {
                if (!e && lobbyAcceptor->is_open()) acceptLobby();
            });
            return;
        }
        asio::error_code e2;
        const auto remote = sock.remote_endpoint(e2);
        // When the client is already gone, the block below is skipped, `sock` closes at the end of
        // the handler and accepting goes on.
        const uint32_t ip = e2 ? 0 : ipOf(remote.address());
        if (!e2) {
            if (const std::optional<uint64_t> id = admit(ip)) {
                auto answer = [this](wire::LobbyRequest& r, uint32_t from, Done done) {
                    answerLobby(r, from, std::move(done));
                };
                // The connection lives on its own loop's thread from its first step on.
                auto session = std::make_shared<TcpSession>(*this, std::move(sock), ip, *id, false, answer);
                // Tracked before it is started: once the loop runs the session it may close, and
                // an entry made after that would be left behind until the object dies.
                track(*id, session);
                asio::post(io, [session] { session->start(); });
            }
        }
        acceptLobby();
    });
}

// Loop i stamps its own slot every 500 real milliseconds. A handler that blocks the loop holds the
// stamp back, and its age is what the health and metrics pages look at.
void LobbyServer::Impl::heartbeat(size_t i) {
    beats[i]->store(steadyMs());
    asio::steady_timer& t = *beatTimers[i];
    t.expires_after(std::chrono::milliseconds(500));
    t.async_wait([this, i](const asio::error_code& ec) {
        if (!ec) heartbeat(i);
    });
}

// Takes this host's open rooms from the table and adds the other hosts' from the directory's
// snapshot, if there is one.
std::vector<wire::RoomInfo> LobbyServer::Impl::roomList() {
    std::vector<wire::RoomInfo> list;
    const int64_t now = nowMs();
    {
        std::lock_guard<std::mutex> g(roomsMutex);
        for (const auto& [name, room] : rooms) {
            if (!room->open()) continue;
            // The time value: seconds since the room's game began.
            const auto secs = static_cast<int32_t>((now - room->openedMs()) / 1000);
            list.push_back({name, room->players(), wire::kMaxSlots, secs, true});
        }
    }
    // The other hosts' rooms, as the directory last showed them. Their age comes from the wall
    // clock of their host.
    if (const std::shared_ptr<const FleetSnapshot> snap = directory ? directory->snapshot() : nullptr) {
        const int64_t wall = wallMs();
        for (const FleetRoom& r : snap->rooms) {
            // Another host's clock may be ahead of this one, so a negative age becomes 0. The
            // factor turns real time into the server's time: 60,000 ms at speed 2 show as 120
            // seconds. The cap of 2e9 below keeps the value within an int32_t.
            const double secs =
                static_cast<double>(std::max<int64_t>(0, wall - r.openedWallMs)) * config.clockSpeed / 1000;
            list.push_back(
                {r.name, r.players, wire::kMaxSlots, static_cast<int32_t>(std::min(secs, 2e9)), true});
        }
        // The map gave this host's rooms in order of name; the ones appended from the snapshot
        // have to be merged into that order.
        std::stable_sort(list.begin(), list.end(),
                         [](const wire::RoomInfo& a, const wire::RoomInfo& b) { return a.name < b.name; });
    }
    return list;
}

// Runs on the connection's loop. A list is answered within the call, creates and joins usually
// later. Map requests belong on a room's port and get the connection closed without a reply.
void LobbyServer::Impl::answerLobby(wire::LobbyRequest& r, uint32_t ip, Done done) {
    switch (r.kind) {
        case wire::RequestKind::ListRooms: {
            const std::vector<wire::RoomInfo> list = roomList();
            log.detail("room list: " + std::to_string(list.size()) + " rooms");
            return done({wire::encodeRoomList(list), Outcome::Ok});
        }
        case wire::RequestKind::CreateRoom:
            return createRoom(r, ip, std::move(done));
        case wire::RequestKind::JoinRoom:
            return joinRoom(r, ip, std::move(done));
        default:
            return done({{}, Outcome::Malformed});
    }
}

// Looks for the room in three places, the cheapest first: this host's table, the directory's last
// snapshot, and then the directory itself.
void LobbyServer::Impl::joinRoom(wire::LobbyRequest& r, uint32_t ip, Done done) {
    std::shared_ptr<RoomHost> room;
    {
        std::lock_guard<std::mutex> g(roomsMutex);
        const auto it = rooms.find(r.name);
        // A room still waiting for its map is treated like one that does not exist.
        if (it != rooms.end() && it->second->open()) room = it->second;
    }
    auto secret = std::make_shared<Secret>(r.password);
    if (room) return joinHere(std::move(room), std::move(secret), ip, std::move(done));
    if (!directory) return done(refusedWith(wire::kCodeNoSuchRoom, Outcome::NoSuchRoom));
    // Another host's room: that host checks the password (and counts the failures).
    if (const std::shared_ptr<const FleetSnapshot> snap = directory->snapshot())
        if (const FleetRoom* fr = snap->find(r.name))
            return forward(PeerRequest::Kind::Join, snap->hosts[fr->host].peer, fr->port, r.name, *secret, ip,
                           std::move(done));
    // Not in the last snapshot: opened since, perhaps.
    directory->lookup(r.name, [this, name = r.name, secret, ip, done](std::optional<Directory::Found> f) {
        // A room said to be on this very host was already missed in the table above; forwarding
        // the join would only send it back here.
        if (!f || f->host == directory->settings().hostId)
            return done(refusedWith(wire::kCodeNoSuchRoom, Outcome::NoSuchRoom));
        forward(PeerRequest::Kind::Join, f->peer, f->port, name, *secret, ip, done);
    });
}

// Serves joins from this host's lobby port and, through answerPeer(), from other hosts. `ip` is
// the player's address in both cases, so wrong passwords count against the player and not against
// the host in between.
void LobbyServer::Impl::joinHere(std::shared_ptr<RoomHost> room, std::shared_ptr<Secret> secret, uint32_t ip,
                                 Done done) {
    const std::optional<PasswordGuard::Check> check = passwords.begin(ip, room->name(), nowMs());
    if (!check) {
        log.refusal("room " + quoted(room->name()) + ": join refused, too many wrong passwords");
        return done(refusedWith(wire::kCodeBadPassword, Outcome::Backoff));
    }
    pool.submit(
        ip,
        [this, room, secret, check, done] {
            // The job holds the room by shared_ptr, so its hash stays readable even if the room
            // closes while the check waits.
            const bool ok = room->password().matches(secret->view());
            passwords.finish(*check, ok, nowMs());
            if (!ok) {
                log.refusal("room " + quoted(room->name()) + ": join refused, wrong password");
                return done(refusedWith(wire::kCodeBadPassword, Outcome::BadPassword));
            }
            log.detail("room " + quoted(room->name()) + ": joined");
            // The TCP and the UDP port share one number, hence the same value twice.
            done({wire::encodePortsReply(wire::kCodeRoomJoined, room->port(), room->port()), Outcome::Ok});
        },
        [this, check, done] {
            // Not checked: it counts as nothing.
            passwords.finish(*check, true, nowMs());
            done(refusedWith(wire::kCodeBadPassword, Outcome::Busy));
        });
}

// Sends the request over the host-to-host channel and checks the reply before it goes to the game.
// `done` is called later, from a handler of askPeer().
void LobbyServer::Impl::forward(PeerRequest::Kind kind, const std::string& peer, int port,
                                const std::string& name, const Secret& secret, uint32_t ip, Done done) {
    PeerRequest pr;
    pr.kind = kind;
    pr.clientIp = ip;
    pr.port = port;
    pr.name = name;
    pr.password.assign(secret.view());
    std::vector<uint8_t> bytes = encodePeerRequest(pr);
    wipe(pr.password.data(), pr.password.size());
    const bool create = kind == PeerRequest::Kind::Create;
    const wire::RequestKind rk = create ? wire::RequestKind::CreateRoom : wire::RequestKind::JoinRoom;
    askPeer(
        nextIo(), peerIp, peer, std::move(bytes), kPeerTimeoutMs,
        [this, create, rk, peer, port, name, done](std::optional<PeerAnswer> a) {
            // Only the answers the game expects go back to it.
            const auto reply = a ? wire::decodeReply(a->reply) : wire::Decoded<wire::LobbyReply>{};
            const uint32_t code = reply.ok() ? reply.value.code : 0;
            const bool fits = create ? code == wire::kCodeRoomCreated || code == wire::kCodeAlreadyExists
                                     : code == wire::kCodeRoomJoined || code == wire::kCodeNoSuchRoom ||
                                           code == wire::kCodeBadPassword;
            if (!fits) {
                metrics.forwarded(rk, Outcome::Unreachable);
                log.refusal("room " + quoted(name) + ": " + (create ? "create" : "join") +
                            " not answered by its host at " + peer);
                // The game gets a code it knows for this kind of request, while the outcome lets
                // placeRoom() tell a missing host from a real refusal.
                return done(refusedWith(create ? wire::kCodeAlreadyExists : wire::kCodeNoSuchRoom,
                                        Outcome::Unreachable));
            }
            // The number comes from another host: one beyond the known outcomes is read as Ok, the
            // reply's code having been checked above.
            const Outcome o = a->outcome < static_cast<uint8_t>(Outcome::Count)
                                  ? static_cast<Outcome>(a->outcome)
                                  : Outcome::Ok;
            metrics.forwarded(rk, o);
            log.detail("room " + quoted(name) + ": " + (create ? "create" : "join") + " answered by " + peer);
            done({std::move(a->reply), o});
        });
}

// Refuses what can be refused without the directory, then hands over to placeRoom() in a fleet or
// to createHere() alone.
void LobbyServer::Impl::createRoom(wire::LobbyRequest& r, uint32_t ip, Done done) {
    const auto refused = [&](const std::string& why, Outcome o) {
        log.refusal("room " + quoted(r.name) + ": not created, " + why);
        done(refusedWith(wire::kCodeAlreadyExists, o));
    };
    if (r.name.empty()) return refused("no name", Outcome::BadName);
    // Refused without a log line, because the line would carry the very control characters that
    // make the name invalid.
    if (!validRoomName(r.name)) return done(refusedWith(wire::kCodeAlreadyExists, Outcome::BadName));
    if (stopping) return refused("stopping", Outcome::Stopping);
    auto secret = std::make_shared<Secret>(r.password);
    // Shared copies, because the callbacks that use name and password run after `r` is gone.
    auto name = std::make_shared<std::string>(r.name);
    if (!directory || !directory->up()) {
        // Refused here only without a working directory. With one, a draining host can still front
        // for the others and have the room placed elsewhere.
        if (draining) return refused("draining", Outcome::Draining);
        return createHere(std::move(name), std::move(secret), ip, 0, std::move(done));
    }
    {
        std::lock_guard<std::mutex> g(roomsMutex);
        // Spares a reservation for a name this host already holds; the directory and createHere()
        // look at the name again.
        if (rooms.count(*name)) return refused("name taken", Outcome::NameTaken);
    }
    placeRoom(std::move(name), std::move(secret), ip, {}, std::move(done));
}

void LobbyServer::Impl::placeRoom(std::shared_ptr<std::string> name, std::shared_ptr<Secret> secret,
                                  uint32_t ip, std::vector<std::string> skip, Done done) {
    // The directory picks the host (and its port) in one atomic step, so that two fronts never
    // hand out one port, and counts the address's rooms over the whole fleet.
    directory->reserve(
        *name, ip, config.maxRoomsPerAddress, skip,
        [this, name, secret, ip, skip, done](Directory::Reservation res) {
            const auto no = [&](const std::string& why, Outcome o) {
                log.refusal("room " + quoted(*name) + ": not created, " + why);
                done(refusedWith(wire::kCodeAlreadyExists, o));
            };
            switch (res.result) {
                case Directory::Reservation::Ok:
                    // Placed on this host: created directly, with no detour through the
                    // host-to-host channel.
                    if (res.host == directory->settings().hostId)
                        return createHere(name, secret, ip, res.port, done);
                    return forward(PeerRequest::Kind::Create, res.peer, res.port, *name, *secret, ip,
                                   [this, res, name, secret, ip, skip, done](Answer a) {
                                       if (a.outcome == Outcome::Ok) return done(std::move(a));
                                       // Given back first, so that a failed create does not keep
                                       // the name or the port reserved when the room is tried
                                       // elsewhere.
                                       directory->release(res.host, res.port, *name);
                                       // A host that cannot take the room after all (stopped or
                                       // cut off while its time runs out, draining, its ports
                                       // held by others) is passed over, once.
                                       const bool elsewhere =
                                           a.outcome == Outcome::Unreachable ||
                                           a.outcome == Outcome::Draining || a.outcome == Outcome::Stopping ||
                                           a.outcome == Outcome::NoPort || a.outcome == Outcome::RoomLimit;
                                       // If host A answers NoPort and `skip` is empty, the room is
                                       // placed again with `skip` = {A}. If B fails as well,
                                       // `skip` is no longer empty and B's answer goes to the
                                       // game.
                                       if (!elsewhere || !skip.empty()) return done(std::move(a));
                                       placeRoom(name, secret, ip, {res.host}, done);
                                   });
                case Directory::Reservation::Taken:
                    return no("name taken", Outcome::NameTaken);
                case Directory::Reservation::AddressLimit:
                    return no("its address holds " + std::to_string(res.held) + " rooms in the fleet",
                              Outcome::AddressRoomLimit);
                case Directory::Reservation::Full:
                    return no("no host of the fleet has room", Outcome::RoomLimit);
                case Directory::Reservation::Unavailable:
                    // The directory went away meanwhile: this host alone, as without one.
                    if (draining) return no("draining", Outcome::Draining);
                    return createHere(name, secret, ip, 0, done);
            }
        });
}

// Works in two parts: limits and counters under the lock right away, then hashing and port binding
// on the pool. Whatever the first part counted is given back by unreserve or passes to the room.
void LobbyServer::Impl::createHere(std::shared_ptr<std::string> name, std::shared_ptr<Secret> secret,
                                   uint32_t ip, int reservedPort, Done done) {
    // For refusals before anything is counted, so there are no counters to undo. It may run with
    // roomsMutex held and therefore must not call stopIfDrained(), which takes the same lock.
    const auto refused = [&](const std::string& why, Outcome o) {
        log.refusal("room " + quoted(*name) + ": not created, " + why);
        if (reservedPort && directory) directory->release(directory->settings().hostId, reservedPort, *name);
        done(refusedWith(wire::kCodeAlreadyExists, o));
    };
    if (stopping) return refused("stopping", Outcome::Stopping);
    if (draining) return refused("draining", Outcome::Draining);
    {
        // The cheap refusals come before the hashing, and the room is counted against its address
        // and the limit from here on, so that creates sent at once cannot all pass.
        std::lock_guard<std::mutex> g(roomsMutex);
        if (rooms.count(*name)) return refused("name taken", Outcome::NameTaken);
        // Creates under way count like rooms: with a limit of 10, 8 rooms and 2 creates refuse the
        // next one.
        if (static_cast<int>(rooms.size()) + creating >= config.maxRooms)
            return refused("room limit reached", Outcome::RoomLimit);
        int& mine = roomsOf[ip];
        if (mine >= config.maxRoomsPerAddress)
            return refused("its address holds " + std::to_string(mine) + " rooms", Outcome::AddressRoomLimit);
        ++mine;
        ++creating;
    }
    // Gives back what the create held when it does not become a room.
    auto unreserve = [this, ip, name, reservedPort] {
        {
            std::lock_guard<std::mutex> g(roomsMutex);
            --creating;
            if (--roomsOf[ip] <= 0) roomsOf.erase(ip);
        }
        if (reservedPort && directory) directory->release(directory->settings().hostId, reservedPort, *name);
        stopIfDrained();
    };
    pool.submit(
        ip,
        [this, ip, secret, name, done, unreserve, reservedPort] {
            // The slow part, done before the lock is taken so that other requests do not wait for
            // it.
            const PasswordHash pass = PasswordHash::make(secret->view());
            const auto fail = [&](const std::string& why, Outcome o) {
                unreserve();
                log.refusal("room " + quoted(*name) + ": not created, " + why);
                done(refusedWith(wire::kCodeAlreadyExists, o));
            };
            asio::io_context& io = nextIo();
            const auto addr = asio::ip::make_address(config.bind);
            // Held through the search for a port and the bind, so that two hashing threads cannot
            // settle on the same port or name.
            std::unique_lock<std::mutex> g(roomsMutex);
            // Asked again because another create may have taken the name during the hashing. A
            // drain begun meanwhile does not stop this one: drain() counted it among the rooms it
            // waits for.
            if (stopping || rooms.count(*name)) {
                const bool taken = !stopping;
                // Released before fail(), whose unreserve takes the same mutex.
                g.unlock();
                return taken ? fail("name taken", Outcome::NameTaken) : fail("stopping", Outcome::Stopping);
            }
            // The port the directory reserved first, then any other free one of this host.
            std::vector<size_t> order;
            // With ports from 7000 and 7003 reserved, this is 3 and the order becomes 3, 0, 1, 2,
            // 4 and so on. A reserved port outside the range is passed over.
            const int reserved = reservedPort - config.roomPortFirst;
            if (reservedPort && reserved >= 0 && reserved < static_cast<int>(portInUse.size()))
                order.push_back(static_cast<size_t>(reserved));
            // The test leaves out the index already put first. With nothing reserved, 0 goes in
            // while the list is empty, and every later index differs from it.
            for (size_t i = 0; i < portInUse.size(); ++i)
                if (order.empty() || i != order.front()) order.push_back(i);
            for (const size_t i : order) {
                if (portInUse[i]) continue;
                const int port = config.roomPortFirst + static_cast<int>(i);
                auto room = std::make_shared<RoomHost>(*this, io, *name, pass, port, ip, reservedPort);
                // A port another program holds is skipped.
                if (!room->bind(addr)) {
                    // Lets go of a TCP port that was bound before the UDP bind failed.
                    room->shutdown();
                    continue;
                }
                // The three changes belong together under the lock: the create becomes a room
                // without the sum of rooms and creating changing. The entry in roomsOf stays, and
                // roomClosed() gives it back.
                portInUse[i] = true;
                rooms[*name] = room;
                --creating;
                g.unlock();
                // Started after the name is in the table, so that the room cannot end and be
                // erased before it was added.
                room->start();
                if (directory) directory->poke();
                log.line("room " + quoted(*name) + ": created on port " + std::to_string(port));
                return done({wire::encodePortsReply(wire::kCodeRoomCreated, port, port), Outcome::Ok});
            }
            g.unlock();
            fail("no free room port", Outcome::NoPort);
        },
        [this, name, done, unreserve] {
            // The pool did not take the job, so the counters and the reservation made above are
            // undone here.
            unreserve();
            log.refusal("room " + quoted(*name) + ": not created, password checks are busy");
            done(refusedWith(wire::kCodeAlreadyExists, Outcome::Busy));
        });
}

// Answers what another host's forward() sent. It looks only at this host's own table and does not
// ask the directory, so a request cannot be passed on from host to host.
void LobbyServer::Impl::answerPeer(PeerRequest& r, PeerServer::Reply reply) {
    const bool create = r.kind == PeerRequest::Kind::Create;
    const wire::RequestKind kind = create ? wire::RequestKind::CreateRoom : wire::RequestKind::JoinRoom;
    // Sends the outcome along with the reply's bytes, because the asking host needs it to decide
    // whether to place the room elsewhere.
    Done done = [this, kind, reply](Answer a) {
        metrics.peerAnswered(kind, a.outcome);
        reply({static_cast<uint8_t>(a.outcome), std::move(a.bytes)});
    };
    auto secret = std::make_shared<Secret>(r.password);
    if (create) {
        if (!validRoomName(r.name)) return done(refusedWith(wire::kCodeAlreadyExists, Outcome::BadName));
        // r.port is the port the directory reserved here for the room, and r.clientIp the player's
        // address, which the limits count.
        return createHere(std::make_shared<std::string>(r.name), std::move(secret), r.clientIp, r.port,
                          std::move(done));
    }
    std::shared_ptr<RoomHost> room;
    {
        std::lock_guard<std::mutex> g(roomsMutex);
        const auto it = rooms.find(r.name);
        if (it != rooms.end() && it->second->open()) room = it->second;
    }
    if (!room) return done(refusedWith(wire::kCodeNoSuchRoom, Outcome::NoSuchRoom));
    joinHere(std::move(room), std::move(secret), r.clientIp, std::move(done));
}

// The directory calls this back for the rooms to announce. Rooms without a map are included,
// marked as not open, since they hold a name and a port too.
std::vector<HeldRoom> LobbyServer::Impl::heldRooms() {
    std::vector<HeldRoom> out;
    std::lock_guard<std::mutex> g(roomsMutex);
    out.reserve(rooms.size());
    for (const auto& [name, room] : rooms)
        out.push_back({name, room->port(), room->players(), room->open(), room->openedWallMs(),
                       room->creatorIp(), room->reservedPort()});
    return out;
}

// Called by the room's last tick, on the room's loop, with its sockets already closed. It takes
// back all that createHere() gave the room: name, port and the place counted against the creator's
// address.
void LobbyServer::Impl::roomClosed(RoomHost& room, const std::string& why) {
    {
        std::lock_guard<std::mutex> g(roomsMutex);
        rooms.erase(room.name());
        const int i = room.port() - config.roomPortFirst;
        if (i >= 0 && i < static_cast<int>(portInUse.size())) portInUse[static_cast<size_t>(i)] = false;
        const auto mine = roomsOf.find(room.creatorIp());
        if (mine != roomsOf.end() && --mine->second <= 0) roomsOf.erase(mine);
        // Under the same lock as the erase: metricsPage() adds closed and living rooms under it,
        // so a closing room's traffic is neither missed nor counted twice.
        metrics.roomClosed(room.counts());
    }
    passwords.forgetRoom(room.name());
    if (directory) directory->poke();
    log.line("room " + quoted(room.name()) + ": closed (" + why + "), port " + std::to_string(room.port()) +
             " freed");
    stopIfDrained();
}

void LobbyServer::Impl::drain() {
    // A repeated signal or call ends here, so the drain is logged and announced once.
    if (draining.exchange(true)) return;
    size_t n = 0;
    {
        std::lock_guard<std::mutex> g(roomsMutex);
        n = rooms.size() + static_cast<size_t>(creating);
    }
    log.line("driftwood-lobby draining: no new rooms; it stops once its " + std::to_string(n) +
             " rooms have ended");
    if (directory) directory->setDraining(true);
    // A host with no rooms has no closing room to wait for and stops right here.
    stopIfDrained();
}

// Asked after every event that can empty the server: a room closed, a create given up, or the
// drain itself. Must be called without roomsMutex.
void LobbyServer::Impl::stopIfDrained() {
    if (!draining || stopping) return;
    {
        std::lock_guard<std::mutex> g(roomsMutex);
        if (!rooms.empty() || creating > 0) return;
    }
    // Two threads can both find the server empty; the exchange lets one of them log and stop the
    // loops.
    if (stopping.exchange(true)) return;
    log.line("driftwood-lobby drained: no rooms left, stopping");
    for (auto& io : ios)
        io->stop();
}

// Gathers a picture of the moment from rooms, connections, loops and the directory, and lets
// Metrics turn it into text.
HttpPage LobbyServer::Impl::metricsPage() {
    Metrics::Live live;
    {
        std::lock_guard<std::mutex> g(roomsMutex);
        // Starts from the totals of closed rooms and adds the living ones, so the relay counters
        // do not fall when a room ends.
        live.relay = metrics.closedRooms();
        for (const auto& [name, room] : rooms) {
            (room->open() ? live.roomsOpen : live.roomsAwaitingMap) += 1;
            live.devices += room->players();
            live.relay.add(room->counts());
        }
    }
    const ConnectionTable::Counts c = conns.counts();
    live.connectionsWaiting = c.waiting;
    live.connectionsAnswering = c.answering;
    live.passwordQueue = pool.queued();
    const int64_t now = steadyMs();
    for (const auto& b : beats)
        live.loopHeartbeatAge.push_back(static_cast<double>(now - b->load()) / 1000.0);
    live.limits = {{"rooms", config.maxRooms},
                   {"rooms_per_address", config.maxRoomsPerAddress},
                   {"room_port_first", config.roomPortFirst},
                   {"room_port_last", config.roomPortLast},
                   {"connections", config.maxConnections},
                   {"connections_per_address", config.maxConnectionsPerAddress},
                   {"waiting_connections_per_address", config.maxWaitingPerAddress},
                   {"upload_bytes", static_cast<int64_t>(config.maxUpload)},
                   {"event_loops", config.threads},
                   {"hashing_threads", config.hashThreads}};
    live.draining = draining;
    if (directory) {
        const Directory::Stats st = directory->stats();
        live.fleet = Metrics::Live::Fleet{
            st.up,    st.renewals, st.renewalsFailed,    st.losses, peers ? peers->refused() : 0,
            st.hosts, st.rooms,    st.snapshotAgeSeconds};
    }
    live.openFds = openFds();
    rlimit r{};
    // When the limit cannot be read, maxFds keeps the default it has in Live.
    if (getrlimit(RLIMIT_NOFILE, &r) == 0) live.maxFds = static_cast<int64_t>(r.rlim_cur);
    return {200, "text/plain; version=0.0.4; charset=utf-8", metrics.exposition(live)};
}

// Answers 200 only while the server takes new rooms and every loop is alive. The order matters: a
// stopping or draining server says so before its loops are looked at.
HttpPage LobbyServer::Impl::healthPage() {
    if (stopping) return {503, "text/plain; charset=utf-8", "stopping\n"};
    if (draining) {
        std::lock_guard<std::mutex> g(roomsMutex);
        return {503, "text/plain; charset=utf-8",
                "draining, " + std::to_string(rooms.size()) + " rooms left\n"};
    }
    const int64_t now = steadyMs();
    for (size_t i = 0; i < beats.size(); ++i) {
        const double age = static_cast<double>(now - beats[i]->load()) / 1000.0;
        // Heartbeats come every half second, so 5 seconds are about ten missed in a row: a loop
        // that is blocked, not merely busy.
        if (age > 5)
            return {503, "text/plain; charset=utf-8",
                    "event loop " + std::to_string(i) + " has not run for " + std::to_string(age) + " s\n"};
    }
    return {200, "text/plain; charset=utf-8", "ok\n"};
}

LobbyServer::LobbyServer(LobbyConfig config, std::ostream& log)
    : impl_(std::make_unique<Impl>(std::move(config), log)) {}

// Also covers a server that is destroyed without run() having returned normally: threads must be
// joined before impl_ goes, since they use its loops.
LobbyServer::~LobbyServer() {
    stop();
    for (auto& t : impl_->threads)
        if (t.joinable()) t.join();
}

// Opens the host-to-host channel before the directory is told of this host, because the
// announcement contains the port the channel was bound to. Any setting that does not fit throws.
void LobbyServer::Impl::joinFleet() {
    std::string why;
    const std::optional<DirectoryAddress> address = parseDirectoryAddress(config.directory, &why);
    if (!address) throw std::runtime_error("--directory " + why);
    std::string id = config.hostId;
    if (id.empty()) {
        char h[256] = {};
        // One byte less than the buffer, which was zeroed, so the name ends in a zero even if it
        // is cut short.
        gethostname(h, sizeof h - 1);
        // On a machine called "alpha" with room ports from 7000 the id is "alpha:7000". The port
        // keeps several servers on one machine apart, as their port ranges have to differ.
        id = std::string(h) + ":" + std::to_string(config.roomPortFirst);
    }
    if (!validHostId(id))
        throw std::runtime_error("not a host id (1 to 64 letters, digits and . _ : -): '" + id + "'");
    std::string host;
    int port = 0;
    if (config.peer.empty())
        host = config.bind == "0.0.0.0" ? "127.0.0.1" : config.bind;
    else if (!parseHostPort(config.peer, host, port))
        throw std::runtime_error("not ADDR:PORT for the host-to-host channel: " + config.peer);
    // Other hosts are told this address and connect to it; the wildcard can be bound but not
    // reached.
    if (host == "0.0.0.0")
        throw std::runtime_error(
            "the host-to-host channel needs the address the other hosts reach it on, not 0.0.0.0");
    // Requests are let in from this address or from a host the directory knows. The own address
    // covers servers that share the machine.
    const uint32_t ownIp = asio::ip::make_address_v4(host).to_uint();
    peers = std::make_unique<PeerServer>(
        *ios[0], [this]() -> asio::io_context& { return nextIo(); },
        [this, ownIp](uint32_t ip) { return ip == ownIp || (directory && directory->knownHost(ip)); },
        [this](PeerRequest& r, PeerServer::Reply reply) { answerPeer(r, std::move(reply)); }, kPeerTimeoutMs);
    const int bound = peers->start(host, port);
    peerIp = host;

    DirectorySettings ds;
    ds.address = *address;
    ds.password = config.directoryPassword;
    ds.hostId = id;
    ds.peer = host + ":" + std::to_string(bound);
    ds.lobby = config.lobbyPort;
    ds.firstPort = config.roomPortFirst;
    ds.lastPort = config.roomPortLast;
    ds.maxRooms = config.maxRooms;
    // The directory gets callbacks, not access to Impl: one for the rooms to announce and two for
    // its log lines.
    directory = std::make_unique<Directory>(
        ds, [this] { return heldRooms(); }, [this](const std::string& line) { log.line(line); },
        [this](const std::string& line) { log.warning(line); });
    log.line("driftwood-lobby in a fleet: directory " + address->text() + ", host " + id +
             ", host-to-host channel on " + ds.peer +
             (config.peer.empty() && config.bind == "0.0.0.0"
                  ? " (only this machine reaches it: give --peer for hosts on others)"
                  : ""));
    // Last, because the directory may call back as soon as it runs, and everything the callbacks
    // use is in place by now.
    directory->start();
}

// Sets everything up but handles nothing yet: connections wait in the listen queue until run().
// Throws std::runtime_error on settings that cannot work, and returns the lobby's port, or 0
// without one.
int LobbyServer::start() {
    Impl& s = *impl_;
    for (const std::string& n : s.notes)
        s.log.line("driftwood-lobby: " + n);
    asio::error_code ec;
    const auto addr = asio::ip::make_address(s.config.bind, ec);
    if (ec || !addr.is_v4()) throw std::runtime_error("not an IPv4 address: " + s.config.bind);
    if (!s.config.lobbyPort && s.config.directory.empty())
        throw std::runtime_error("a host without a lobby port holds rooms for a fleet: it needs --directory");
    // lobbyPort decides whether there is a lobby port at all; its number comes from config.port,
    // where 0 takes any free one.
    const int port =
        s.config.lobbyPort ? listenOn(*s.lobbyAcceptor, s.config.bind, s.config.port, "for the lobby") : 0;
    if (!s.config.metrics.empty()) {
        std::string host;
        int mport = 0;
        if (!parseHostPort(s.config.metrics, host, mport))
            throw std::runtime_error("not ADDR:PORT for the metrics: " + s.config.metrics);
        s.http = std::make_unique<MetricsHttp>(
            *s.ios[0], [&s] { return s.metricsPage(); }, [&s] { return s.healthPage(); });
        const int bound = s.http->start(host, mport);
        s.log.line("driftwood-lobby metrics on http://" + host + ":" + std::to_string(bound) + "/metrics");
    }
    for (size_t i = 0; i < s.ios.size(); ++i) {
        s.beatTimers.push_back(std::make_unique<asio::steady_timer>(*s.ios[i]));
        // Posted, so the first stamp is made by the loop itself once run() gives it a thread.
        asio::post(*s.ios[i], [&s, i] { s.heartbeat(i); });
    }
    const std::string limits =
        "room ports " + std::to_string(s.config.roomPortFirst) + "-" + std::to_string(s.config.roomPortLast) +
        ", " + std::to_string(s.config.maxRooms) + " rooms, " + std::to_string(s.config.maxConnections) +
        " connections, " + std::to_string(s.ios.size()) + " threads";
    if (s.config.lobbyPort)
        s.log.line("driftwood-lobby listening on " + s.config.bind + ":" + std::to_string(port) + ", " +
                   limits);
    else
        s.log.line("driftwood-lobby holding rooms on " + s.config.bind + " (no lobby port), " + limits);
    if (!s.config.directory.empty()) s.joinFleet();
    // After joinFleet(), so that the first create or join already finds the directory in place.
    if (s.config.lobbyPort) s.acceptLobby();
    return port;
}

// SIGINT and SIGTERM stop at once, whatever rooms there are; SIGUSR1 starts a drain. The handlers
// run on loop 0, so they take effect once run() is under way.
void LobbyServer::stopOnSignals() {
    Impl& s = *impl_;
    s.signals = std::make_unique<asio::signal_set>(*s.ios[0], SIGINT, SIGTERM);
    s.signals->async_wait([this](const asio::error_code& ec, int sig) {
        if (ec) return;
        impl_->log.line(std::string("driftwood-lobby stopping on ") + (sig == SIGINT ? "SIGINT" : "SIGTERM"));
        stop();
    });
    s.drainSignal = std::make_unique<asio::signal_set>(*s.ios[0], SIGUSR1);
    s.drainOnSignal();
}

void LobbyServer::Impl::drainOnSignal() {
    drainSignal->async_wait([this](const asio::error_code& ec, int) {
        if (ec) return;
        drain();
        // A wait takes a single signal and is started anew. A second SIGUSR1 then finds the drain
        // under way and changes nothing.
        drainOnSignal();
    });
}

// Gives each further loop a thread and runs loop 0 on the caller's. It returns after stop() or a
// finished drain has stopped all the loops.
void LobbyServer::run() {
    for (size_t i = 1; i < impl_->ios.size(); ++i)
        impl_->threads.emplace_back([this, i] { impl_->ios[i]->run(); });
    impl_->ios[0]->run();
    // Once these are joined no handler runs any more, so the directory is stopped with the tables
    // at rest.
    for (auto& t : impl_->threads)
        if (t.joinable()) t.join();
    impl_->threads.clear();
    // Its rooms leave every list now, not when their time runs out.
    if (impl_->directory) impl_->directory->stop(true);
}

// May be called from any thread and more than once; the first call stops the loops. Handlers still
// pending are not run but destroyed with their loops in ~Impl().
void LobbyServer::stop() {
    Impl& s = *impl_;
    if (s.stopping.exchange(true)) return;
    for (auto& io : s.ios)
        io->stop();
}

void LobbyServer::drain() {
    impl_->drain();
}

}  // namespace lobby
