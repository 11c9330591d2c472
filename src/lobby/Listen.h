#pragma once
// Opening one of the lobby's TCP ports (the lobby port, the metrics port, the host-to-host
// channel). For its .cpp files only: it brings in Asio.
#include <asio.hpp>
#include <string>

namespace lobby {

// Opens, binds and listens on ADDRESS (IPv4):PORT (0: any free port); throws std::runtime_error
// saying what the port is `for` when it cannot. Returns the port.
int listenOn(asio::ip::tcp::acceptor& acceptor, const std::string& address, int port,
             const std::string& what);

}  // namespace lobby
