/*
 * Turns an address and a port number into a listening IPv4 acceptor; each step runs only while the
 * ones before it left no error, and a failure ends in an exception.
 */
#include "lobby/Listen.h"

#include <stdexcept>

namespace lobby {

int listenOn(asio::ip::tcp::acceptor& acceptor, const std::string& address, int port,
             const std::string& what) {
    using asio::ip::tcp;
    asio::error_code ec;
    const auto addr = asio::ip::make_address(address, ec);
    if (ec || !addr.is_v4()) throw std::runtime_error("not an IPv4 address " + what + ": " + address);
    const tcp::endpoint ep(addr, static_cast<uint16_t>(port));
    acceptor.open(ep.protocol(), ec);
    if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor.bind(ep, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec)
        throw std::runtime_error("cannot listen on " + address + ":" + std::to_string(port) + " " + what +
                                 ": " + ec.message());
    // Read back from the socket, so that port 0 yields the number the system picked.
    return acceptor.local_endpoint().port();
}

}  // namespace lobby
