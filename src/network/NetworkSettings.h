#pragma once
#include <string>

// Where the lobby server is: every lobby request and the game connection go to this address.
// The launch options set both (--master-ip, --master-port).
struct NetworkSettings {
    static inline std::string MASTER_IP = "127.0.0.1";
    static inline int MASTER_PORT = 12345;
};
