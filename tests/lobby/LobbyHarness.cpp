/*
 * Runs the lobby binary as a child process and plays its clients. The child's stdout and stderr
 * flow through a pipe to a reader thread, which appends them to a log guarded by a mutex; startup,
 * port discovery and log waits all work by polling that log. TCP helpers open one connection per
 * request and read until the server closes, and the room, HTTP and reply helpers build on them.
 * Device speaks the UDP side: it resends its queued changes until the relay acknowledges them and
 * advances its own acknowledgement as relay records arrive.
 */
#include "LobbyHarness.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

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

namespace {

// A block of 50 room ports of this test process's own; a port someone else holds is skipped.
int roomPortBlock() {
    // Starts run from 30000 to 59950, so the last block ends at 59999. Pid 1000 gives 37000 % 600
    // = 400, hence 30000 + 400 * 50 = 50000. As 37 and 600 share no factor, nearby pids land in
    // different blocks; pids 600 apart share one.
    return 30000 + static_cast<int>((static_cast<unsigned>(getpid()) * 37u) % 600u) * 50;
}

bool has(const std::vector<std::string>& args, const std::string& a) {
    return std::find(args.begin(), args.end(), a) != args.end();
}

}  // namespace

std::string LobbyProcess::roomPorts(int offset, int count) {
    // The range is inclusive: offset 10 and count 5 in a block at 50000 give "50010-50014".
    // Nothing here keeps offset + count within the block's 50 ports.
    const int first = roomPortBlock() + offset;
    return std::to_string(first) + "-" + std::to_string(first + count - 1);
}

LobbyProcess::LobbyProcess(std::vector<std::string> extra, double clockSpeed) : speed_(clockSpeed) {
    // This is the default; a caller's range replaces it below, where stoi stops at the dash and so
    // reads "50010-50014" as 50010.
    firstRoomPort_ = roomPortBlock();
    if (const auto it = std::find(extra.begin(), extra.end(), "--room-ports");
        it != extra.end() && it + 1 != extra.end())
        firstRoomPort_ = std::stoi(*(it + 1));
    // DW_LOBBY_BIN in the environment runs another build of the lobby (a Release one, for figures).
    const char* bin = std::getenv("DW_LOBBY_BIN");
    // Port 0 lets the system pick a free lobby port, which is why the real number has to be read
    // back from the log.
    std::vector<std::string> args = {bin && *bin ? bin : DW_LOBBY_BIN,
                                     "--bind",
                                     "127.0.0.1",
                                     "--port",
                                     "0",
                                     "--threads",
                                     "2",
                                     "--clock-speed",
                                     std::to_string(clockSpeed)};
    if (!has(extra, "--room-ports"))
        args.insert(args.end(), {"--room-ports",
                                 std::to_string(firstRoomPort_) + "-" + std::to_string(firstRoomPort_ + 49)});
    args.insert(args.end(), extra.begin(), extra.end());
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
        // Both output streams go into the one pipe, so error messages can be found in the log too.
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        // The bench's fleet driver links this file without the tests' support library.
        std::vector<char*> argv;
        // These pointers refer to the strings inside args, which must stay unchanged until execv
        // has run.
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv failed. _exit ends the child without running the exit handlers
        // or flushing the stdio buffers it inherited from the test process.
        _exit(127);
    }
    // The parent must give up its write end, or the reader would never see end of file and joining
    // it would hang.
    close(fds[1]);
    outFd_ = fds[0];
    reader_ = std::thread([this] {
        char buf[4096];
        for (;;) {
            const ssize_t n = read(outFd_, buf, sizeof buf);
            if (n <= 0) break;
            // The lock is taken after the blocking read, so logText() is not held up while the
            // child is silent.
            std::lock_guard<std::mutex> g(m_);
            log_.append(buf, static_cast<size_t>(n));
        }
    });
    // With --no-lobby, port_ stays 0 and a different log line marks readiness. Otherwise a missing
    // line yields -1, which fails the > 0 test.
    const bool started = has(extra, "--no-lobby") ? waitForLog("holding rooms on 127.0.0.1")
                                                  : (port_ = loggedPort("listening on 127.0.0.1:")) > 0;
    if (!started) {
        // The destructor does not run for an object that was never made.
        stop(SIGKILL);
        close(outFd_);
        // stop() has joined the reader by now, so the message carries all the output read, and no
        // joinable thread remains whose destruction would call std::terminate.
        throw std::runtime_error("the lobby did not start: " + logText());
    }
}

int LobbyProcess::loggedPort(const std::string& prefix) {
    if (!waitForLog(prefix)) return -1;
    const std::string l = logText();
    return std::stoi(l.substr(l.find(prefix) + prefix.size()));
}

LobbyProcess::~LobbyProcess() {
    if (pid_ > 0) stop(SIGTERM);
    // The join comes before the close so that the reader is never left reading a descriptor number
    // that may have been reused.
    if (reader_.joinable()) reader_.join();
    if (outFd_ >= 0) close(outFd_);
}

int LobbyProcess::stop(int sig) {
    // pid_ is -1 once the child has been reaped. Passing that to kill() would signal every process
    // this user may signal, so the guard must stay first.
    if (pid_ <= 0) return -1;
    kill(pid_, sig);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    // The reader ends when the pipe's last write end closes, so after the join the log holds
    // everything up to that point.
    if (reader_.joinable()) reader_.join();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::optional<int> LobbyProcess::waitExit(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (pid_ > 0 && std::chrono::steady_clock::now() < end) {
        int status = 0;
        // WNOHANG makes waitpid return 0 while the child still runs. A child reaped here sets pid_
        // to -1, so a later stop() or the destructor does not wait for it again.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            if (reader_.joinable()) reader_.join();
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

// Searches the whole log from its start each time, so text written before the call matches at
// once, as does an earlier occurrence of a repeated message.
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

namespace {

// The source port is left at 0, so only the address is fixed and the system picks the port. The
// caller owns the returned descriptor; -1 means that bind or connect failed.
int connectFrom(const char* from, int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (from && *from) {
        sockaddr_in src{};
        src.sin_family = AF_INET;
        inet_pton(AF_INET, from, &src.sin_addr);
        if (bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof src) != 0) {
            close(fd);
            return -1;
        }
    }
    const sockaddr_in a = loopback(port);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

std::vector<uint8_t> tcpRequest(int port, const std::vector<uint8_t>& message,
                                std::chrono::milliseconds timeout, const char* from) {
    std::vector<uint8_t> out;
    const int fd = connectFrom(from, port);
    if (fd < 0) return out;
    size_t sent = 0;
    while (sent < message.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE could
        // end the whole test process. A failed send still goes on to read, since the server may
        // have answered before closing.
        const ssize_t n = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    const auto end = std::chrono::steady_clock::now() + timeout;
    uint8_t buf[65536];
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        // Short 50 ms polls let the loop recheck its deadline. When time runs out, the bytes
        // gathered so far are returned, even though the server has not closed.
        if (poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        out.insert(out.end(), buf, buf + n);
    }
    close(fd);
    return out;
}

// No connection, an empty answer and an undecodable one all come back as a default LobbyReply, so
// callers check its code.
wire::LobbyReply request(int port, const std::vector<uint8_t>& message, const char* from) {
    const auto d = wire::decodeReply(tcpRequest(port, message, std::chrono::seconds(10), from));
    return d.ok() ? d.value : wire::LobbyReply{};
}

int idleConnection(const char* from, int port) {
    return connectFrom(from, port);
}

bool closedByServer(int fd, std::chrono::milliseconds timeout) {
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
    char x;
    // Pending data also wakes the poll, so a read decides: 0 or an error counts as closed, while a
    // byte means open. That byte is consumed.
    return recv(fd, &x, 1, MSG_DONTWAIT) <= 0;
}

wire::UpdateRecord elementRecord(wire::UpdateType t, BuildableType kind, int x, int y, int z, int rot) {
    wire::UpdateRecord r;
    r.ut = t;
    r.buildType = static_cast<uint8_t>(kind);
    r.x = static_cast<int16_t>(x);
    r.y = static_cast<int16_t>(y);
    r.z = static_cast<int16_t>(z);
    r.rotIndex = static_cast<uint8_t>(rot);
    return r;
}

HttpReply http(int port, const std::string& raw, std::chrono::milliseconds timeout) {
    const std::vector<uint8_t> bytes(raw.begin(), raw.end());
    const std::vector<uint8_t> got = tcpRequest(port, bytes, timeout);
    const std::string s(got.begin(), got.end());
    HttpReply r;
    // In "HTTP/1.1 200 OK" the code is the three characters from index 9. Any other start leaves
    // status at 0.
    if (s.rfind("HTTP/1.1 ", 0) == 0) r.status = std::stoi(s.substr(9, 3));
    const size_t end = s.find("\r\n\r\n");
    r.head = s.substr(0, end);
    if (end != std::string::npos) r.body = s.substr(end + 4);
    return r;
}

double metric(const std::string& body, const std::string& sample) {
    std::istringstream in(body);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(sample + " ", 0) == 0) return std::stod(line.substr(sample.size() + 1));
    return -1;
}

int occurrences(int pid, const std::string& needle) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    const int mem = open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY);
    if (mem < 0) return -1;
    int found = 0;
    std::string line;
    std::vector<char> buf;
    while (std::getline(maps, line)) {
        unsigned long from = 0, to = 0;
        char perms[5] = {};
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &from, &to, perms) != 3 || perms[0] != 'r') continue;
        // The sanitizers' shadow reservations are huge and hold no copies of anything.
        if (to - from > (256ul << 20) || line.find("[vvar]") != std::string::npos) continue;
        buf.resize(to - from);
        // Offsets in the mem file are the process's virtual addresses, so a mapping is read at its
        // own start. An unreadable one is skipped, and a short read is searched as far as it got.
        const ssize_t n = pread(mem, buf.data(), buf.size(), static_cast<off_t>(from));
        if (n <= 0) continue;
        const std::string_view view(buf.data(), static_cast<size_t>(n));
        // Stepping by one counts overlapping matches: "aa" occurs twice in "aaa". Each mapping is
        // searched alone, so a match spanning two is not counted.
        for (size_t at = view.find(needle); at != std::string_view::npos; at = view.find(needle, at + 1))
            ++found;
    }
    close(mem);
    return found;
}

MapData sampleMap() {
    MapData m;
    m.playerPos = {0, 2, 0};
    m.inventory = {{ItemType::Hook, 1}};
    m.activeItem = ItemType::Hook;
    m.quickBar = {ItemType::Hook, ItemType::None};
    for (auto [x, z] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}})
        m.raft.push_back({BuildableType::Floor, x, 0, z, 0});
    // The returned pointer goes into m.objects and is valid only until the next push_back, so use
    // it at once, as the palm box does.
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

// Creation goes to the lobby port, whose reply names the room's own TCP port; the map is then
// uploaded there. Failure of either step gives -1.
int openRoom(LobbyProcess& lobby, const std::string& name, const std::string& password) {
    const wire::LobbyReply c = request(lobby.port(), wire::encodeCreateRoom(name, password));
    if (c.code != wire::kCodeRoomCreated) return -1;
    const wire::LobbyReply u = request(c.roomPortTCP, wire::encodeUploadMap(sampleMapFile()));
    return u.code == wire::kCodeMapUploaded ? c.roomPortTCP : -1;
}

Device::Device(int roomPort, bool shared) : port_(roomPort) {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    const int one = 1;
    // The option must be set before bind, and on both sockets, for forgedGoodbye() to share the
    // port.
    if (shared) setsockopt(fd_, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    const sockaddr_in a = loopback(0);
    bind(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    pose.pos = {0, 1, 0};
    pose.activeItem = static_cast<uint8_t>(ItemType::Plank);
}

Device::~Device() {
    close(fd_);
}

// oseq is the number the next change will get, so unsent always covers oseq - unsent.size() up to
// oseq - 1, as long as both change together.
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
    // Every send repeats all unacknowledged changes, so a lost datagram needs no special handling.
    // With oseq 4 and three unsent, firstSeq is 1.
    d.firstSeq = oseq - static_cast<int32_t>(unsent.size());
    d.records = unsent;
    sendRaw(wire::encodeDeviceDatagram(d));
}

void Device::goodbye() {
    sendRaw(wire::encodeGoodbye());
}

void Device::forgedGoodbye() {
    sockaddr_in self{};
    socklen_t len = sizeof self;
    // The system chose the device's port at bind, so it has to be asked for here.
    getsockname(fd_, reinterpret_cast<sockaddr*>(&self), &len);
    const int f = socket(AF_INET, SOCK_DGRAM, 0);
    const int one = 1;
    setsockopt(f, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    if (bind(f, reinterpret_cast<const sockaddr*>(&self), sizeof self) != 0)
        throw std::runtime_error("cannot share the device's port");
    const std::vector<uint8_t> bye = wire::encodeGoodbye();
    const sockaddr_in a = loopback(port_);
    sendto(f, bye.data(), bye.size(), 0, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    close(f);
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
    // Without apply(), neither svSeq nor unsent moves, so the next send repeats the old
    // acknowledgement and the same changes.
    if (acknowledge) apply(d.value);
    return d.value;
}

void Device::apply(const wire::RelayDatagram& d) {
    slot = d.slot;
    // The relay's acknowledgement covers every change of ours up to it.
    const int32_t first = oseq - static_cast<int32_t>(unsent.size());
    // With oseq 5 and three unsent, first is 2; an ack of 3 drops two and leaves change 4. The
    // clamp makes a stale ack drop nothing and one too high drop no more than exists.
    const int32_t drop = std::clamp(d.ack - first + 1, 0, static_cast<int32_t>(unsent.size()));
    unsent.erase(unsent.begin(), unsent.begin() + drop);
    // A newer base moves svSeq forward without adding to applied, and records at or below it are
    // then skipped.
    if (d.baseUpdateId > svSeq) svSeq = d.baseUpdateId;
    for (size_t j = 0; j < d.records.size(); ++j) {
        const int32_t seq = d.firstSeq + static_cast<int32_t>(j);
        // Skips repeats: with svSeq 7 and records numbered 6, 7 and 8, only 8 is applied.
        if (seq <= svSeq) continue;
        svSeq = seq;
        applied.emplace_back(seq, d.records[j]);
    }
}

}  // namespace lobbytest
