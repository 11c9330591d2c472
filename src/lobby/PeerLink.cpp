/*
 * Carries both ends of a short request-and-answer exchange between hosts over TCP. On the serving
 * side the accept loop counts and filters connections, then gives each one a session on a loop
 * chosen by a callback; the session checks the sender's address, reads one request, passes it to
 * the answer callback and writes back what that returns. On the asking side a call object
 * connects, writes the encoded request, and collects bytes until the other end closes. Sessions
 * and calls are kept alive by the handlers they have pending, and one deadline bounds each from
 * start to finish.
 */
#include "lobby/PeerLink.h"

#include <algorithm>
#include <array>
#include <asio.hpp>
#include <atomic>
#include <stdexcept>

#include "lobby/Listen.h"
#include "lobby/Password.h"

namespace lobby {

using asio::ip::tcp;

namespace {

constexpr uint8_t kVersion = 1;
constexpr size_t kMaxAnswer = 4096;
// Connections being answered at once; more wait in the backlog. Of those, connections from
// addresses not (yet) known as hosts of the fleet: a stranger can hold these only.
constexpr int kMaxOpen = 512;
constexpr int kMaxVetting = 16;

// Lowest byte first: 0x01020304 goes out as 04 03 02 01.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The caller must make sure that at + 3 is inside b. Each byte is widened before its shift, so a
// top byte of 0x80 or more does not overflow a signed int.
uint32_t get32(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Compares only the bytes that are there, so an empty or short prefix such as "DW" still passes
// and the caller can wait for more.
bool isMagic(std::span<const uint8_t> b) {
    static const uint8_t magic[] = {'D', 'W', 'H', 'H'};
    return std::equal(b.begin(), b.begin() + std::min<size_t>(b.size(), 4), magic);
}

// Zero and negative timeouts become 1 ms.
std::chrono::milliseconds ms(int64_t v) {
    return std::chrono::milliseconds(std::max<int64_t>(1, v));
}

}  // namespace

std::vector<uint8_t> encodePeerRequest(const PeerRequest& r) {
    // Each length travels in one byte, hence the cut at 255. A 2-byte name and a 3-byte password
    // give 16 + 2 + 3 = 21 bytes.
    const size_t name = std::min<size_t>(r.name.size(), 255), pass = std::min<size_t>(r.password.size(), 255);
    std::vector<uint8_t> out = {'D', 'W', 'H', 'H', kVersion, static_cast<uint8_t>(r.kind)};
    // With the full size reserved first, the inserts below never reallocate, so no earlier buffer
    // holding the password is left behind in freed memory.
    out.reserve(kPeerHeaderSize + name + pass);
    put32(out, r.clientIp);
    put32(out, static_cast<uint32_t>(r.port));
    out.push_back(static_cast<uint8_t>(name));
    out.push_back(static_cast<uint8_t>(pass));
    out.insert(out.end(), r.name.begin(), r.name.begin() + static_cast<std::ptrdiff_t>(name));
    out.insert(out.end(), r.password.begin(), r.password.begin() + static_cast<std::ptrdiff_t>(pass));
    return out;
}

// Each field is tested as soon as its byte has arrived, so a wrong version is turned down at 5
// bytes without waiting for the full header. The lengths at 14 and 15 are read only once all 16
// header bytes are present.
int peerRequestLength(std::span<const uint8_t> b) {
    if (!isMagic(b)) return -1;
    if (b.size() >= 5 && b[4] != kVersion) return -1;
    if (b.size() >= 6 && b[5] != static_cast<uint8_t>(PeerRequest::Kind::Create) &&
        b[5] != static_cast<uint8_t>(PeerRequest::Kind::Join))
        return -1;
    if (b.size() < kPeerHeaderSize) return 0;
    return static_cast<int>(kPeerHeaderSize + b[14] + b[15]);
}

std::optional<PeerRequest> decodePeerRequest(std::span<const uint8_t> b) {
    const int n = peerRequestLength(b);
    // Rejects an incomplete request (0), a malformed one (-1), and one with bytes missing or left
    // over. After this the reads below stay within b.
    if (n <= 0 || static_cast<size_t>(n) != b.size()) return std::nullopt;
    PeerRequest r;
    r.kind = static_cast<PeerRequest::Kind>(b[5]);
    r.clientIp = get32(b, 6);
    r.port = static_cast<int32_t>(get32(b, 10));
    const auto* text = reinterpret_cast<const char*>(b.data() + kPeerHeaderSize);
    r.name.assign(text, b[14]);
    r.password.assign(text + b[14], b[15]);
    return r;
}

// Shared by the accept handlers and by every session, so it outlives the PeerServer until the last
// of them is gone. pick runs on the accepting loop, while trusted and answer run on the loops of
// the sessions and may be called from several threads at once.
struct PeerServer::Impl : std::enable_shared_from_this<PeerServer::Impl> {
    Impl(asio::io_context& io, std::function<asio::io_context&()> p, std::function<bool(uint32_t)> t,
         Answer a, int64_t timeout)
        : acceptor(io), pick(std::move(p)), trusted(std::move(t)), answer(std::move(a)), timeoutMs(timeout) {}
    void accept();

    tcp::acceptor acceptor;
    std::function<asio::io_context&()> pick;
    std::function<bool(uint32_t)> trusted;
    Answer answer;
    int64_t timeoutMs;
    // Atomic because sessions on different loops change them.
    std::atomic<int> open{0}, vetting{0};
    std::atomic<uint64_t> refused{0};
    std::unique_ptr<asio::steady_timer> retry;
};

namespace {

// One accepted connection: vet, read, onBytes, answer, reply, close. The constructor and
// destructor keep the open count, so a place is held until the last handler lets go of the
// session, not just until the socket closes.
class PeerSession : public std::enable_shared_from_this<PeerSession> {
public:
    PeerSession(std::shared_ptr<PeerServer::Impl> server, tcp::socket sock, uint32_t ip)
        : server_(std::move(server)),
          sock_(std::move(sock)),
          deadline_(sock_.get_executor()),
          wait_(sock_.get_executor()),
          ip_(ip) {
        ++server_->open;
    }
    ~PeerSession() {
        // A session that the deadline closes while it is still being vetted never reaches the end
        // of vet, so its vetting place is given back here.
        vetted();
        wipe(buf_.data(), buf_.size());
        --server_->open;
    }

    // Separate from the constructor because shared_from_this needs an owning shared_ptr to exist
    // already. The deadline covers everything that follows, including the time spent in vetting
    // and in waiting for the answer.
    void start() {
        auto self = shared_from_this();
        deadline_.expires_after(ms(server_->timeoutMs));
        deadline_.async_wait([self](const asio::error_code& ec) {
            if (!ec) self->close();
        });
        vet(0);
    }

private:
    // A host that joined the fleet a moment ago is not in this host's snapshot yet: it is asked
    // again for up to a second and a half, as the snapshot is read every second.
    void vet(int tries) {
        if (server_->trusted(ip_)) {
            vetted();
            return read();
        }
        if (!vetting_) {
            vetting_ = true;
            // Counts first and compares after, so two loops cannot both take the last place. The
            // 17th address being vetted at once makes the count 17, jumps to try 15 and is refused
            // below without waiting; vetted() then takes the count back to 16.
            if (++server_->vetting > kMaxVetting) tries = 15;
        }
        // Tries 0 to 14 each wait 100 ms, which makes the 1.5 seconds; the check on try 15 is the
        // last.
        if (tries >= 15) {
            vetted();
            ++server_->refused;
            return close();
        }
        auto self = shared_from_this();
        wait_.expires_after(std::chrono::milliseconds(100));
        wait_.async_wait([self, tries](const asio::error_code& ec) {
            // Cancelling cannot recall a handler that is already queued with success, so closed_
            // is tested as well.
            if (!ec && !self->closed_) self->vet(tries + 1);
        });
    }

    // Safe to call again: the flag makes sure a session gives back its place only once.
    void vetted() {
        if (vetting_) --server_->vetting;
        vetting_ = false;
    }

    void read() {
        auto self = shared_from_this();
        sock_.async_read_some(asio::buffer(buf_.data() + have_, buf_.size() - have_),
                              [self](const asio::error_code& ec, size_t n) {
                                  if (ec) return self->close();
                                  self->have_ += n;
                                  self->onBytes();
                              });
    }

    void onBytes() {
        const int n = peerRequestLength(std::span(buf_.data(), have_));
        if (n < 0) return close();
        // A request takes at most 16 + 255 + 255 = 526 bytes, the size of buf_, so an unfinished
        // one always leaves room for the next read.
        if (n == 0 || have_ < static_cast<size_t>(n)) return have_ < buf_.size() ? read() : close();
        // One request per connection: nothing may follow it.
        if (have_ > static_cast<size_t>(n)) return close();
        std::optional<PeerRequest> r = decodePeerRequest(std::span(buf_.data(), have_));
        // The decoded copy in r is now the one in use, so the raw bytes with the password need not
        // stay for the rest of the session.
        wipe(buf_.data(), buf_.size());
        if (!r) return close();
        auto self = shared_from_this();
        auto ex = sock_.get_executor();
        server_->answer(*r, [self, ex](PeerAnswer a) {
            // The reply may come from another thread, so it is posted to the socket's executor,
            // where the session's other handlers run. Holding self keeps the session alive until
            // then.
            asio::post(ex, [self, a = std::move(a)]() mutable { self->reply(std::move(a)); });
        });
        // The callback got r by reference, and the password is overwritten as soon as it returns.
        // Whatever it needs for later work it must have copied or moved out by then.
        wipe(r->password.data(), r->password.size());
    }

    void reply(PeerAnswer a) {
        // The deadline may have closed the connection while the answer was being prepared.
        if (closed_) return;
        // The bytes live in a member because async_write does not copy them and they must last
        // until it completes.
        out_.clear();
        out_.push_back(a.outcome);
        out_.insert(out_.end(), a.reply.begin(), a.reply.end());
        auto self = shared_from_this();
        asio::async_write(sock_, asio::buffer(out_), [self](const asio::error_code&, size_t) {
            asio::error_code ignored;
            self->sock_.shutdown(tcp::socket::shutdown_send, ignored);
            self->close();
        });
    }

    void close() {
        if (closed_) return;
        closed_ = true;
        asio::error_code ignored;
        sock_.close(ignored);
        deadline_.cancel();
        wait_.cancel();
    }

    std::shared_ptr<PeerServer::Impl> server_;
    tcp::socket sock_;
    // Declared after sock_, since the constructor builds both timers from that socket's executor.
    asio::steady_timer deadline_, wait_;
    uint32_t ip_;
    bool vetting_ = false;
    std::array<uint8_t, kMaxPeerRequest> buf_{};
    size_t have_ = 0;
    std::vector<uint8_t> out_;
    bool closed_ = false;
};

}  // namespace

// One accept is pending at a time, and each handler starts the next, directly or through the retry
// timer. The new socket belongs to the loop from pick(), but the handler itself runs on the
// acceptor's loop.
void PeerServer::Impl::accept() {
    auto self = shared_from_this();
    asio::io_context& io = pick();
    acceptor.async_accept(io, [self, &io](const asio::error_code& ec, tcp::socket sock) {
        if (ec == asio::error::operation_aborted || !self->acceptor.is_open()) return;
        if (ec) {
            // Out of file descriptors, most likely: wait a little rather than spin.
            self->retry = std::make_unique<asio::steady_timer>(self->acceptor.get_executor(),
                                                               std::chrono::milliseconds(100));
            self->retry->async_wait([self](const asio::error_code& e) {
                if (!e && self->acceptor.is_open()) self->accept();
            });
            return;
        }
        asio::error_code e2;
        const auto remote = sock.remote_endpoint(e2);
        if (!e2 && remote.address().is_v4() && self->open.load() < kMaxOpen) {
            auto session =
                std::make_shared<PeerSession>(self, std::move(sock), remote.address().to_v4().to_uint());
            // Moves the session over to its own loop before it touches its timers or socket.
            asio::post(io, [session] { session->start(); });
        } else {
            // The socket is still owned by this handler, so it closes on return.
            ++self->refused;
        }
        self->accept();
    });
}

PeerServer::PeerServer(asio::io_context& acceptIo, std::function<asio::io_context&()> pick,
                       std::function<bool(uint32_t)> trusted, Answer answer, int64_t timeoutMs)
    : impl_(std::make_shared<Impl>(acceptIo, std::move(pick), std::move(trusted), std::move(answer),
                                   timeoutMs)) {}

PeerServer::~PeerServer() {
    stop();
}

int PeerServer::start(const std::string& address, int port) {
    const int bound = listenOn(impl_->acceptor, address, port, "for the host-to-host channel");
    impl_->accept();
    return bound;
}

// Ends accepting only. Sessions already under way hold Impl and run on until they are answered or
// their deadline passes.
void PeerServer::stop() {
    asio::error_code ignored;
    impl_->acceptor.close(ignored);
    if (impl_->retry) impl_->retry->cancel();
}

// Counts connections turned away at accept and senders that failed vetting, but not malformed
// requests.
uint64_t PeerServer::refused() const {
    return impl_->refused.load();
}

namespace {

// One outgoing request. Every path ends in finish, which calls done_ once.
class PeerCall : public std::enable_shared_from_this<PeerCall> {
public:
    PeerCall(asio::io_context& io, std::vector<uint8_t> request,
             std::function<void(std::optional<PeerAnswer>)> done)
        : sock_(io), deadline_(io), request_(std::move(request)), done_(std::move(done)) {}
    ~PeerCall() { wipe(request_.data(), request_.size()); }

    void start(const std::string& fromIp, const std::string& peer, int64_t timeoutMs) {
        auto self = shared_from_this();
        deadline_.expires_after(ms(timeoutMs));
        deadline_.async_wait([self](const asio::error_code& ec) {
            if (!ec) self->finish(false);
        });
        asio::error_code ec;
        const size_t colon = peer.rfind(':');
        // Without a colon this parses an empty string, which fails and ends the call below.
        const auto addr = asio::ip::make_address(peer.substr(0, colon == std::string::npos ? 0 : colon), ec);
        int port = 0;
        if (!ec && colon != std::string::npos) port = std::atoi(peer.c_str() + colon + 1);
        if (ec || !addr.is_v4() || port <= 0 || port > 65535) return finish(false);
        sock_.open(tcp::v4(), ec);
        if (!ec && !fromIp.empty()) {
            // From the address the directory knows this host by: the other host takes only those.
            const auto from = asio::ip::make_address(fromIp, ec);
            // Port 0 lets the system choose the local port; only the address matters to the other
            // host.
            if (!ec) sock_.bind(tcp::endpoint(from, 0), ec);
        }
        if (ec) return finish(false);
        sock_.async_connect(tcp::endpoint(addr, static_cast<uint16_t>(port)),
                            [self](const asio::error_code& e) {
                                if (e) return self->finish(false);
                                asio::async_write(self->sock_, asio::buffer(self->request_),
                                                  [self](const asio::error_code& w, size_t) {
                                                      wipe(self->request_.data(), self->request_.size());
                                                      if (w) return self->finish(false);
                                                      self->read();
                                                  });
                            });
    }

private:
    void read() {
        auto self = shared_from_this();
        sock_.async_read_some(asio::buffer(chunk_), [self](const asio::error_code& ec, size_t n) {
            if (!ec) {
                self->got_.insert(self->got_.end(), self->chunk_.begin(),
                                  self->chunk_.begin() + static_cast<long>(n));
                // The limit includes the outcome byte, so the reply itself can have up to 4095
                // bytes.
                if (self->got_.size() > kMaxAnswer) return self->finish(false);
                return self->read();
            }
            // The other host closes once its answer is out.
            self->finish(ec == asio::error::eof && !self->got_.empty());
        });
    }

    void finish(bool ok) {
        // Closing the socket makes pending operations fail, and their handlers call finish again;
        // the flag turns those calls into nothing.
        if (finished_) return;
        finished_ = true;
        asio::error_code ignored;
        sock_.close(ignored);
        deadline_.cancel();
        if (!ok) return done_(std::nullopt);
        PeerAnswer a;
        // Present whenever ok is true, since read passes true only when got_ is not empty.
        a.outcome = got_[0];
        a.reply.assign(got_.begin() + 1, got_.end());
        done_(std::move(a));
    }

    tcp::socket sock_;
    asio::steady_timer deadline_;
    std::vector<uint8_t> request_;
    std::function<void(std::optional<PeerAnswer>)> done_;
    std::array<uint8_t, 512> chunk_{};
    std::vector<uint8_t> got_;
    bool finished_ = false;
};

}  // namespace

void askPeer(asio::io_context& io, const std::string& fromIp, const std::string& peer,
             std::vector<uint8_t> request, int64_t timeoutMs,
             std::function<void(std::optional<PeerAnswer>)> done) {
    auto call = std::make_shared<PeerCall>(io, std::move(request), std::move(done));
    // Posting means done never runs inside askPeer itself, even for a bad address. The strings are
    // captured by value because the caller's may be gone by then.
    asio::post(io, [call, fromIp, peer, timeoutMs] { call->start(fromIp, peer, timeoutMs); });
}

}  // namespace lobby
