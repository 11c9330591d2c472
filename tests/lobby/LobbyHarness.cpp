#include "LobbyHarness.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "support/EngineFixture.h"

namespace lobbytest {
namespace {

sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

}  // namespace

LobbyProcess::LobbyProcess(std::vector<std::string> extra, double clockSpeed) : speed_(clockSpeed) {
    // A range of room ports of this test process's own; a port someone else holds is skipped.
    firstRoomPort_ = 30000 + static_cast<int>((static_cast<unsigned>(getpid()) * 37u) % 600u) * 50;
    std::vector<std::string> args = {
        DW_LOBBY_BIN,
        "--bind",
        "127.0.0.1",
        "--port",
        "0",
        "--room-ports",
        std::to_string(firstRoomPort_) + "-" + std::to_string(firstRoomPort_ + 49),
        "--threads",
        "2",
        "--clock-speed",
        std::to_string(clockSpeed)};
    args.insert(args.end(), extra.begin(), extra.end());
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        execArgs(args);
    }
    close(fds[1]);
    outFd_ = fds[0];
    reader_ = std::thread([this] {
        char buf[4096];
        for (;;) {
            const ssize_t n = read(outFd_, buf, sizeof buf);
            if (n <= 0) break;
            std::lock_guard<std::mutex> g(m_);
            log_.append(buf, static_cast<size_t>(n));
        }
    });
    if (!waitForLog("listening on 127.0.0.1:"))
        throw std::runtime_error("the lobby did not start: " + logText());
    const std::string l = logText();
    port_ = std::stoi(l.substr(l.find("127.0.0.1:") + 10));
}

LobbyProcess::~LobbyProcess() {
    if (pid_ > 0) stop(SIGTERM);
    if (reader_.joinable()) reader_.join();
    if (outFd_ >= 0) close(outFd_);
}

int LobbyProcess::stop(int sig) {
    if (pid_ <= 0) return -1;
    kill(pid_, sig);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    if (reader_.joinable()) reader_.join();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool LobbyProcess::waitForLog(const std::string& text, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (logText().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::string LobbyProcess::logText() {
    std::lock_guard<std::mutex> g(m_);
    return log_;
}

std::vector<uint8_t> tcpRequest(int port, const std::vector<uint8_t>& message,
                                std::chrono::milliseconds timeout) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = loopback(port);
    std::vector<uint8_t> out;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return out;
    }
    size_t sent = 0;
    while (sent < message.size()) {
        const ssize_t n = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    const auto end = std::chrono::steady_clock::now() + timeout;
    uint8_t buf[65536];
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        out.insert(out.end(), buf, buf + n);
    }
    close(fd);
    return out;
}

wire::LobbyReply request(int port, const std::vector<uint8_t>& message) {
    const auto d = wire::decodeReply(tcpRequest(port, message));
    return d.ok() ? d.value : wire::LobbyReply{};
}

MapData sampleMap() {
    MapData m;
    m.playerPos = {0, 2, 0};
    m.inventory = {{ItemType::Hook, 1}};
    m.activeItem = ItemType::Hook;
    m.quickBar = {ItemType::Hook, ItemType::None};
    for (auto [x, z] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}})
        m.raft.push_back({BuildableType::Floor, x, 0, z, 0});
    auto object = [&](ItemType k, float x, float z) {
        MapObject o;
        o.kind = k;
        o.pos = {x, 0.5f, z};
        m.objects.push_back(o);
        return &m.objects.back();
    };
    object(ItemType::Chest, 2, 2);
    object(ItemType::WaterPurifier, 3, 3);
    object(ItemType::Cooker, 4, 4);
    object(ItemType::SeedPot, 5, 5);
    // A palm five seconds from grown.
    object(ItemType::PalmBox, 6, 6)->palmBox = {1, 5, 240, 235};
    return m;
}

std::vector<uint8_t> sampleMapFile() {
    return encodeMap(sampleMap());
}

int openRoom(LobbyProcess& lobby, const std::string& name, const std::string& password) {
    const wire::LobbyReply c = request(lobby.port(), wire::encodeCreateRoom(name, password));
    if (c.code != wire::kCodeRoomCreated) return -1;
    const wire::LobbyReply u = request(c.roomPortTCP, wire::encodeUploadMap(sampleMapFile()));
    return u.code == wire::kCodeMapUploaded ? c.roomPortTCP : -1;
}

Device::Device(int roomPort) : port_(roomPort) {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in a = loopback(0);
    bind(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    pose.pos = {0, 1, 0};
    pose.activeItem = static_cast<uint8_t>(ItemType::Plank);
}

Device::~Device() {
    close(fd_);
}

void Device::queue(wire::UpdateRecord r) {
    unsent.push_back(std::move(r));
    ++oseq;
}

void Device::sendRaw(const std::vector<uint8_t>& bytes) {
    const sockaddr_in a = loopback(port_);
    sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    bytesSent += bytes.size();
}

void Device::send() {
    wire::DeviceDatagram d;
    d.pose = pose;
    d.ack = svSeq;
    d.firstSeq = oseq - static_cast<int32_t>(unsent.size());
    d.records = unsent;
    sendRaw(wire::encodeDeviceDatagram(d));
}

void Device::goodbye() {
    sendRaw(wire::encodeGoodbye());
}

std::optional<wire::RelayDatagram> Device::receive(std::chrono::milliseconds timeout) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return std::nullopt;
    uint8_t buf[65536];
    const ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) return std::nullopt;
    bytesReceived += static_cast<size_t>(n);
    biggestDatagram = std::max(biggestDatagram, static_cast<size_t>(n));
    const auto d = wire::decodeRelayDatagram(std::span(buf, static_cast<size_t>(n)));
    if (!d.ok()) throw std::runtime_error("relay datagram refused: " + d.error);
    received.push_back(d.value);
    if (acknowledge) apply(d.value);
    return d.value;
}

void Device::apply(const wire::RelayDatagram& d) {
    slot = d.slot;
    // The relay's acknowledgement covers every change of ours up to it.
    const int32_t first = oseq - static_cast<int32_t>(unsent.size());
    const int32_t drop = std::clamp(d.ack - first + 1, 0, static_cast<int32_t>(unsent.size()));
    unsent.erase(unsent.begin(), unsent.begin() + drop);
    if (d.baseUpdateId > svSeq) svSeq = d.baseUpdateId;
    for (size_t j = 0; j < d.records.size(); ++j) {
        const int32_t seq = d.firstSeq + static_cast<int32_t>(j);
        if (seq <= svSeq) continue;
        svSeq = seq;
        applied.emplace_back(seq, d.records[j]);
    }
}

}  // namespace lobbytest
