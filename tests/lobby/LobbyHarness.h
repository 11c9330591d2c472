#pragma once
// A real driftwood-lobby process and a small client built on the wire formats: TCP requests, and
// devices that speak the game update protocol as the game does.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "formats/map/MapCodec.h"
#include "formats/wire/Datagrams.h"
#include "formats/wire/LobbyMessages.h"

namespace lobbytest {

// driftwood-lobby on 127.0.0.1, its lobby port chosen by the system and its room ports from a
// range of its own (or those of a --room-ports among `extraArgs`); stopped (SIGTERM) and reaped by
// the destructor. With --no-lobby it has no lobby port (port() is 0).
class LobbyProcess {
public:
    explicit LobbyProcess(std::vector<std::string> extraArgs = {}, double clockSpeed = 10);
    ~LobbyProcess();
    int port() const { return port_; }
    int pid() const { return pid_; }
    int firstRoomPort() const { return firstRoomPort_; }
    // The ports of a room range this test process may use, `count` from `offset` on, as "A-B".
    static std::string roomPorts(int offset, int count);
    // The port its log names after `prefix` ("metrics on http://127.0.0.1:"); -1 when none.
    int loggedPort(const std::string& prefix);
    // Waits until a log line containing `text` has been written; false after `timeout`.
    bool waitForLog(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    std::string logText();
    // Sends `sig` and waits for the exit; the exit status (or -1 when killed by a signal).
    int stop(int sig);
    // Waits for it to end by itself; its exit status as for stop(), nothing after `timeout`.
    std::optional<int> waitExit(std::chrono::milliseconds timeout);
    double clockSpeed() const { return speed_; }

private:
    int pid_ = -1;
    int outFd_ = -1;
    int port_ = 0;
    int firstRoomPort_ = 0;
    double speed_;
    std::thread reader_;
    std::mutex m_;
    std::string log_;
};

// One request on its own connection; the whole reply (until the server closes), or nothing when
// it did not come within `timeout`.
// `from` is the loopback address to send from (127.0.0.1 when empty): a room matches a device's
// first datagram to the latest map downloads by address.
std::vector<uint8_t> tcpRequest(int port, const std::vector<uint8_t>& message,
                                std::chrono::milliseconds timeout = std::chrono::seconds(10),
                                const char* from = nullptr);
wire::LobbyReply request(int port, const std::vector<uint8_t>& message, const char* from = nullptr);
// A connection from `from` to `port` that sends nothing; -1 when it could not connect.
int idleConnection(const char* from, int port);
// Whether the server has closed `fd` (waits up to `timeout` for it).
bool closedByServer(int fd, std::chrono::milliseconds timeout = std::chrono::milliseconds(0));

// A BuildNew or BuildRem of one element.
wire::UpdateRecord elementRecord(wire::UpdateType t, BuildableType kind, int x, int y, int z, int rot);
// The operator's HTTP port, as a client sees it.
struct HttpReply {
    int status = 0;
    std::string head, body;
};
// Raw bytes to `port`; the whole answer, until the server closes.
HttpReply http(int port, const std::string& raw, std::chrono::milliseconds timeout = std::chrono::seconds(3));
// The value of the sample written exactly as `sample` (name and labels) in a metrics page; -1
// when there is none.
double metric(const std::string& body, const std::string& sample);
// How often `needle` occurs in the readable memory of process `pid`.
int occurrences(int pid, const std::string& needle);

// A map file for rooms: four floors, a chest, a purifier, a cooker, a seed box and a palm box.
MapData sampleMap();
std::vector<uint8_t> sampleMapFile();

// Creates room `name`, uploads the sample map; the room's port.
int openRoom(LobbyProcess& lobby, const std::string& name, const std::string& password = "pw");

// A device of the game update protocol: keeps its own changes until acknowledged, applies the
// relay's changes in sequence, and records what it received.
class Device {
public:
    // `shared`: its port may be bound again by another socket (as a spoofer's datagrams would
    // arrive from its address).
    explicit Device(int roomPort, bool shared = false);
    ~Device();
    wire::PlayerPose pose;
    // Queues a change of its own (numbered as the game numbers them).
    void queue(wire::UpdateRecord r);
    void send();
    void sendRaw(const std::vector<uint8_t>& bytes);
    // One datagram from the relay, or nothing after `timeout`.
    std::optional<wire::RelayDatagram> receive(
        std::chrono::milliseconds timeout = std::chrono::milliseconds(500));
    // Send and receive until `done` says so or `timeout`; true when done.
    template <class F>
    bool exchangeUntil(F done, std::chrono::milliseconds timeout = std::chrono::seconds(8)) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            send();
            if (auto d = receive(std::chrono::milliseconds(50)); d && done(*d)) return true;
        }
        return false;
    }
    void goodbye();
    // A goodbye from another socket on this device's address and port.
    void forgedGoodbye();

    int32_t svSeq = 0;
    int32_t oseq = 1;
    int slot = -1;
    // When false the device keeps acknowledging nothing newer than what it had (a lost datagram).
    bool acknowledge = true;
    std::vector<wire::UpdateRecord> unsent;
    // Every change applied (skip markers included), in sequence order.
    std::vector<std::pair<int32_t, wire::UpdateRecord>> applied;
    std::vector<wire::RelayDatagram> received;
    size_t bytesSent = 0, bytesReceived = 0;
    size_t biggestDatagram = 0;

private:
    void apply(const wire::RelayDatagram& d);
    int fd_ = -1;
    int port_;
};

}  // namespace lobbytest
