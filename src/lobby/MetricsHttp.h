#pragma once
// The operator's HTTP endpoint: GET (or HEAD) /metrics and /healthz, HTTP/1.1, one request per
// connection. Anyone who reaches the port may send anything, so a request is at most 8 KiB of
// head (no body is read), it must be whole within 5 s, and at most 16 connections are open at
// once; everything else is refused with a status and the connection closed.
#include <functional>
#include <memory>
#include <string>

namespace asio {
class io_context;
}

namespace lobby {

struct HttpPage {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
};

class MetricsHttp {
public:
    using Source = std::function<HttpPage()>;
    MetricsHttp(asio::io_context& io, Source metrics, Source health);
    ~MetricsHttp();
    MetricsHttp(const MetricsHttp&) = delete;
    MetricsHttp& operator=(const MetricsHttp&) = delete;

    // Listens on `address` (IPv4) and `port` (0: any free one); throws std::runtime_error when it
    // cannot. Returns the port.
    int start(const std::string& address, int port);
    // From the io_context's thread.
    void stop();

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

// "ADDR:PORT" taken apart; false when it is not an IPv4 address and a port.
bool parseHostPort(const std::string& text, std::string& address, int& port);

}  // namespace lobby
