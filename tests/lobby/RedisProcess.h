#pragma once
// A real redis-server for the fleet tests, on loopback, started and stopped by the test.
#include <signal.h>

#include <optional>
#include <string>
#include <vector>

namespace lobbytest {

// redis-server on 127.0.0.1 at a free port, in a folder of its own, keeping nothing on disk;
// stopped by its process id. Outside CI a test without redis-server installed skips (see
// FleetTest.cpp).
class RedisProcess {
public:
    // The installed redis-server, or empty.
    static std::string binary();
    RedisProcess();
    ~RedisProcess();
    RedisProcess(const RedisProcess&) = delete;
    RedisProcess& operator=(const RedisProcess&) = delete;
    int port() const { return port_; }
    std::string url() const { return "redis://127.0.0.1:" + std::to_string(port_); }
    // Sends `sig` and reaps it.
    void stop(int sig = SIGKILL);
    // Again on the same port, empty.
    void start();
    // Sends `sig` without waiting (SIGSTOP: it hangs, its connections open; SIGCONT: it goes on).
    void signal(int sig) const;
    bool running() const { return pid_ > 0; }
    // One command; a reply's strings (an array's elements in order), or nothing when it failed.
    std::optional<std::vector<std::string>> command(const std::vector<std::string>& args);

private:
    int pid_ = -1;
    int port_ = 0;
    std::string dir_;
};

}  // namespace lobbytest
