/*
 * Answers small HTTP requests on asio sockets, taking the page to send from one of two callbacks.
 * One accept is pending at a time and gives each socket its own session, which reads into a fixed
 * buffer until a blank line, has the shared Impl choose a page, writes it and closes. Handlers
 * hold shared pointers to their session, and sessions to Impl, so both live until the last handler
 * is gone. The session count is a plain int, so the handlers have to run on the io_context's one
 * thread.
 */
#include "lobby/MetricsHttp.h"

#include <array>
#include <asio.hpp>
#include <charconv>
#include <stdexcept>
#include <string_view>

#include "lobby/Listen.h"

namespace lobby {

using asio::ip::tcp;

namespace {

constexpr size_t kMaxHead = 8192;
constexpr auto kDeadline = std::chrono::seconds(5);
constexpr int kMaxConnections = 16;

const char* reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 431:
            return "Request Header Fields Too Large";
        case 503:
            return "Service Unavailable";
        case 505:
            return "HTTP Version Not Supported";
        default:
            return "Error";
    }
}

bool isToken(std::string_view s) {
    if (s.empty()) return false;
    for (const char c : s)
        if (!(c >= 'A' && c <= 'Z') && !(c >= 'a' && c <= 'z') && !(c >= '0' && c <= '9') && c != '-' &&
            c != '_')
            return false;
    return true;
}

}  // namespace

struct MetricsHttp::Impl : std::enable_shared_from_this<MetricsHttp::Impl> {
    Impl(asio::io_context& io, Source m, Source h)
        : io(io), acceptor(io), metrics(std::move(m)), health(std::move(h)) {}
    void accept();
    // The answer to a request's head (everything up to its blank line).
    HttpPage answer(std::string_view head, bool& headOnly) const;

    asio::io_context& io;
    tcp::acceptor acceptor;
    Source metrics, health;
    int open = 0;
};

namespace {

class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(std::shared_ptr<MetricsHttp::Impl> server, tcp::socket sock)
        : server_(std::move(server)), sock_(std::move(sock)), deadline_(sock_.get_executor()) {
        // Counted from construction to destruction, so a session takes up a place until its last
        // handler has let go of it, not just until its socket closes.
        ++server_->open;
    }
    ~HttpSession() { --server_->open; }

    void start() {
        auto self = shared_from_this();
        deadline_.expires_after(kDeadline);
        // Set once and not extended by arriving bytes, so a client that trickles its request gains
        // no time. An unanswered one gets a 408; one whose answer is still being written is cut
        // off.
        deadline_.async_wait([self](const asio::error_code& ec) {
            if (ec) return;
            if (!self->answered_)
                return self->reply({408, "text/plain; charset=utf-8", "request timeout\n"}, false);
            self->close();
        });
        read();
    }

    void reply(HttpPage page, bool headOnly) {
        // A second answer must not rebuild out_, which the write under way still reads from, so it
        // closes the socket instead.
        if (answered_) return close();
        answered_ = true;
        out_ = "HTTP/1.1 " + std::to_string(page.status) + " " + reason(page.status) +
               "\r\nContent-Type: " + page.contentType +
               "\r\nContent-Length: " + std::to_string(page.body.size()) +
               "\r\nCache-Control: no-store\r\nConnection: close\r\n";
        if (page.status == 405) out_ += "Allow: GET, HEAD\r\n";
        out_ += "\r\n";
        if (!headOnly) out_ += page.body;
        auto self = shared_from_this();
        asio::async_write(sock_, asio::buffer(out_), [self](const asio::error_code&, size_t) {
            asio::error_code ignored;
            self->sock_.shutdown(tcp::socket::shutdown_send, ignored);
            self->close();
        });
    }

private:
    void read() {
        auto self = shared_from_this();
        // The space left is never zero here, since onBytes() answers 431 once the buffer is full.
        // An empty read would complete at once and loop.
        sock_.async_read_some(asio::buffer(buf_.data() + have_, buf_.size() - have_),
                              [self](const asio::error_code& ec, size_t n) {
                                  if (ec) return self->close();
                                  self->have_ += n;
                                  self->onBytes();
                              });
    }

    void onBytes() {
        const std::string_view got(buf_.data(), have_);
        // Searched from the start each time, since the blank line may arrive split over two reads.
        // Looking before the size check lets a head that ends exactly at byte 8192 still be
        // answered.
        size_t end = got.find("\r\n\r\n");
        if (end == std::string_view::npos) end = got.find("\n\n");
        if (end != std::string_view::npos) {
            bool headOnly = false;
            HttpPage page = server_->answer(got.substr(0, end), headOnly);
            return reply(std::move(page), headOnly);
        }
        if (have_ == buf_.size())
            return reply({431, "text/plain; charset=utf-8", "request too large\n"}, false);
        read();
    }

    void close() {
        asio::error_code ignored;
        sock_.close(ignored);
        // Cancelling makes the timer's handler run with an error and drop its hold on the session,
        // which would otherwise last until the deadline.
        deadline_.cancel();
    }

    std::shared_ptr<MetricsHttp::Impl> server_;
    // Has to stay declared before deadline_, which is built from this socket's executor.
    tcp::socket sock_;
    asio::steady_timer deadline_;
    std::array<char, kMaxHead> buf_{};
    size_t have_ = 0;
    std::string out_;
    bool answered_ = false;
};

}  // namespace

// With "GET /metrics?x=1 HTTP/1.1", a is 3 and b is 16, so the target is "/metrics?x=1" and the
// path "/metrics". headOnly is set only once the method has passed, so the refusals before that go
// out with their body.
HttpPage MetricsHttp::Impl::answer(std::string_view head, bool& headOnly) const {
    const auto text = [](int status, const char* body) {
        return HttpPage{status, "text/plain; charset=utf-8", body};
    };
    std::string_view line = head.substr(0, head.find('\n'));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t a = line.find(' ');
    const size_t b = a == std::string_view::npos ? a : line.find(' ', a + 1);
    if (b == std::string_view::npos || line.find(' ', b + 1) != std::string_view::npos)
        return text(400, "bad request\n");
    const std::string_view method = line.substr(0, a), target = line.substr(a + 1, b - a - 1),
                           version = line.substr(b + 1);
    if (!isToken(method) || target.empty() || target[0] != '/') return text(400, "bad request\n");
    if (version.substr(0, 5) != "HTTP/") return text(400, "bad request\n");
    if (version != "HTTP/1.1" && version != "HTTP/1.0") return text(505, "HTTP/1.0 or HTTP/1.1 only\n");
    if (method != "GET" && method != "HEAD") return text(405, "GET or HEAD only\n");
    headOnly = method == "HEAD";
    const std::string_view path = target.substr(0, target.find('?'));
    if (path == "/metrics") return metrics();
    if (path == "/healthz") return health();
    return text(404, "not found: try /metrics or /healthz\n");
}

void MetricsHttp::Impl::accept() {
    auto self = shared_from_this();
    acceptor.async_accept(io, [self](const asio::error_code& ec, tcp::socket sock) {
        if (ec == asio::error::operation_aborted || !self->acceptor.is_open()) return;
        if (!ec && self->open < kMaxConnections)
            std::make_shared<HttpSession>(self, std::move(sock))->start();
        if (ec) {
            // Out of file descriptors, most likely: try again shortly rather than at once.
            auto retry = std::make_shared<asio::steady_timer>(self->io, std::chrono::milliseconds(100));
            // The timer is captured by its own handler, which keeps it alive until it fires;
            // accepting resumes only if the acceptor is still open.
            retry->async_wait([self, retry](const asio::error_code& e) {
                if (!e && self->acceptor.is_open()) self->accept();
            });
            return;
        }
        self->accept();
    });
}

MetricsHttp::MetricsHttp(asio::io_context& io, Source metrics, Source health)
    : impl_(std::make_shared<Impl>(io, std::move(metrics), std::move(health))) {}

MetricsHttp::~MetricsHttp() {
    asio::error_code ignored;
    // Ends accepting only: sessions already open keep Impl alive and may still call the two
    // callbacks, so what those refer to has to outlive them.
    impl_->acceptor.close(ignored);
}

int MetricsHttp::start(const std::string& address, int port) {
    const int bound = listenOn(impl_->acceptor, address, port, "for the metrics");
    impl_->accept();
    return bound;
}

void MetricsHttp::stop() {
    asio::error_code ignored;
    impl_->acceptor.close(ignored);
}

bool parseHostPort(const std::string& text, std::string& address, int& port) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    const std::string_view p = std::string_view(text).substr(colon + 1);
    int n = -1;
    const auto r = std::from_chars(p.data(), p.data() + p.size(), n);
    // from_chars must use up the whole text, so "80x" and an empty port fail, as do "-1" and
    // "65536", while 0 passes. The outputs are written only after the last check, so a failure
    // leaves them as they were.
    if (r.ec != std::errc() || r.ptr != p.data() + p.size() || n < 0 || n > 65535) return false;
    asio::error_code ec;
    const auto a = asio::ip::make_address(text.substr(0, colon), ec);
    if (ec || !a.is_v4()) return false;
    address = text.substr(0, colon);
    port = n;
    return true;
}

}  // namespace lobby
