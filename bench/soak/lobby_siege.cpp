// Siege driver for driftwood-lobby: what strangers can do to a running lobby from many loopback
// addresses, one attack after another, while honest clients from fresh addresses measure what
// they still get. Prints one line of figures per attack.
//   lobby_siege LOBBY_PORT LOBBY_PID SECONDS_PER_ATTACK [METRICS_PORT]
// With the lobby's metrics port it also says how many of the guesses were checked at all.
// Attacks: idle connections held open from 32 addresses (16 each, re-opened as they are dropped),
// on the lobby port and on a room's port; one address creating rooms; wrong passwords from one
// address and from 16; a joined device with a backlog answered for a small datagram, at the game's
// rate and flooded; a goodbye forged with a device's address while the device keeps talking.
#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SoakNet.h"
#include "formats/map/MapCodec.h"
#include "formats/wire/Datagrams.h"
#include "formats/wire/LobbyMessages.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using soak::loopbackIp;

const std::string kRoom = "home";
const std::string kPassword = "the-right-one";

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// A new source address for each honest try: 127.20.0.1 on.
uint32_t freshIp() {
    static std::atomic<uint32_t> n{0};
    const uint32_t i = n++;
    return loopbackIp(20 + static_cast<int>(i / 62500), static_cast<int>(i / 250 % 250),
                      1 + static_cast<int>(i % 250));
}

wire::LobbyReply reply(const soak::Answer& a) {
    const auto d = wire::decodeReply(a.bytes);
    return d.ok() ? d.value : wire::LobbyReply{};
}

struct Tally {
    std::mutex m;
    int tries = 0, served = 0;
    std::vector<double> ms;
    void add(bool ok, double t) {
        std::lock_guard<std::mutex> g(m);
        ++tries;
        if (ok) {
            ++served;
            ms.push_back(t);
        }
    }
    double quantile(double q) {
        std::lock_guard<std::mutex> g(m);
        if (ms.empty()) return 0;
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        return s[std::min(s.size() - 1, static_cast<size_t>(q * static_cast<double>(s.size())))];
    }
    std::string text() {
        char b[160];
        std::snprintf(b, sizeof b, "%d/%d (%.0f%%), median %.1f ms, p90 %.1f ms", served, tries,
                      tries ? 100.0 * served / tries : 0.0, quantile(0.5), quantile(0.9));
        return b;
    }
};

// Honest requests every `everyMs` until `stop`, each from the address `ip()` gives; `ok` judges the
// reply. Counted in `t`.
template <class Ip, class Ok>
void honest(std::atomic<bool>& stop, Tally& t, int port, const std::vector<uint8_t>& msg, int everyMs, Ip ip,
            Ok ok) {
    while (!stop) {
        const auto next = Clock::now() + std::chrono::milliseconds(everyMs);
        const soak::Answer a = soak::tcpRequest(ip(), port, msg, 2000);
        t.add(ok(reply(a)), a.ms);
        std::this_thread::sleep_until(next);
    }
}

// Idle connections: `per` from each address, each re-opened as soon as the server drops it.
void holdIdle(std::atomic<bool>& stop, const std::vector<uint32_t>& ips, int per, int port,
              std::atomic<uint64_t>& reopened) {
    struct Conn {
        int fd = -1;
        uint32_t ip = 0;
    };
    std::vector<Conn> conns;
    auto open = [&](Conn& c) {
        c.fd = soak::boundSocket(SOCK_STREAM, c.ip);
        if (c.fd < 0) return;
        fcntl(c.fd, F_SETFL, O_NONBLOCK);
        const sockaddr_in a = soak::endpoint(soak::kLobbyIp, port);
        connect(c.fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    };
    for (uint32_t ip : ips)
        for (int i = 0; i < per; ++i)
            conns.push_back({-1, ip});
    for (Conn& c : conns)
        open(c);
    std::vector<pollfd> p(conns.size());
    while (!stop) {
        for (size_t i = 0; i < conns.size(); ++i)
            p[i] = {conns[i].fd, POLLIN | POLLRDHUP, 0};
        if (poll(p.data(), p.size(), 10) < 0) continue;
        for (size_t i = 0; i < conns.size(); ++i) {
            Conn& c = conns[i];
            if (c.fd >= 0 && !(p[i].revents & (POLLIN | POLLRDHUP | POLLHUP | POLLERR))) continue;
            if (c.fd >= 0) {
                char x;
                if (recv(c.fd, &x, 1, MSG_DONTWAIT) > 0) continue;
                close(c.fd);
            }
            open(c);
            ++reopened;
        }
    }
    for (Conn& c : conns)
        if (c.fd >= 0) close(c.fd);
}

// A device on the room's UDP port, as the game's: a pose, its changes until acknowledged, the
// relay's changes applied in order.
struct Device {
    int fd = -1;
    int port = 0;
    int32_t svSeq = 0, oseq = 1;
    std::vector<wire::UpdateRecord> unsent;
    uint64_t bytesIn = 0, bytesOut = 0, datagramsIn = 0;

    Device(uint32_t ip, int roomPort, bool reusePort = false)
        : fd(soak::boundSocket(SOCK_DGRAM, ip, reusePort)), port(roomPort) {}
    ~Device() {
        if (fd >= 0) close(fd);
    }
    std::vector<uint8_t> datagram() const {
        wire::DeviceDatagram d;
        d.pose.pos = {1, 1, 1};
        d.pose.activeItem = static_cast<uint8_t>(ItemType::Plank);
        d.ack = svSeq;
        d.firstSeq = oseq - static_cast<int32_t>(unsent.size());
        d.records.assign(unsent.begin(), unsent.begin() + std::min<size_t>(unsent.size(), 100));
        return wire::encodeDeviceDatagram(d);
    }
    void sendRaw(const std::vector<uint8_t>& b) {
        const sockaddr_in a = soak::endpoint(soak::kLobbyIp, port);
        if (sendto(fd, b.data(), b.size(), 0, reinterpret_cast<const sockaddr*>(&a), sizeof a) > 0)
            bytesOut += b.size();
    }
    // Takes every answer within `ms`; applies them when `apply`.
    int drain(int ms, bool apply = true) {
        int got = 0;
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(std::max<long>(0, left))) <= 0) break;
            uint8_t buf[2048];
            const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n <= 0) break;
            ++got;
            ++datagramsIn;
            bytesIn += static_cast<uint64_t>(n);
            const auto d = wire::decodeRelayDatagram(std::span(buf, static_cast<size_t>(n)));
            if (!apply || !d.ok()) continue;
            const int32_t first = oseq - static_cast<int32_t>(unsent.size());
            const int32_t drop = std::clamp(d.value.ack - first + 1, 0, static_cast<int32_t>(unsent.size()));
            unsent.erase(unsent.begin(), unsent.begin() + drop);
            svSeq = std::max({svSeq, d.value.baseUpdateId,
                              d.value.records.empty()
                                  ? 0
                                  : d.value.firstSeq + static_cast<int32_t>(d.value.records.size()) - 1});
        }
        return got;
    }
    // Talks at the game's rate until an answer came; false after `ms`.
    bool hello(int ms = 3000) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            sendRaw(datagram());
            if (drain(100) > 0) return true;
        }
        return false;
    }
};

int roomPlayers(int lobbyPort) {
    const wire::LobbyReply l = reply(soak::tcpRequest(freshIp(), lobbyPort, wire::encodeListRooms()));
    for (const wire::RoomInfo& r : l.rooms)
        if (r.name == kRoom) return r.players;
    return -1;
}

// A guest's way in: join on the lobby port, download on the room's; the room's port or -1.
int joinAndDownload(uint32_t ip, int lobbyPort) {
    const wire::LobbyReply j =
        reply(soak::tcpRequest(ip, lobbyPort, wire::encodeJoinRoom(kRoom, kPassword), 5000));
    if (j.code != wire::kCodeRoomJoined) return -1;
    const wire::LobbyReply m =
        reply(soak::tcpRequest(ip, j.roomPortTCP, wire::encodeDownloadMap(kPassword), 5000));
    return m.code == wire::kCodeMapData ? j.roomPortTCP : -1;
}

int gMetricsPort = 0;

// Password checks the lobby made so far (for `kind`): answered right or wrong, not refused
// unchecked. -1 without the metrics.
double passwordChecks(const char* kind) {
    if (gMetricsPort <= 0) return -1;
    const std::string get = "GET /metrics HTTP/1.1\r\n\r\n";
    const soak::Answer a =
        soak::tcpRequest(soak::kLobbyIp, gMetricsPort, std::vector<uint8_t>(get.begin(), get.end()));
    const std::string body(a.bytes.begin(), a.bytes.end());
    double n = 0;
    for (const char* result : {"ok", "bad_password"}) {
        const std::string sample =
            std::string("driftwood_lobby_requests_total{kind=\"") + kind + "\",result=\"" + result + "\"} ";
        const size_t at = body.find(sample);
        if (at != std::string::npos) n += std::stod(body.substr(at + sample.size()));
    }
    return n;
}

std::string checkedText(double before, double after, double seconds) {
    if (before < 0 || after < 0) return "";
    char b[96];
    std::snprintf(b, sizeof b, "; passwords checked %.0f (%.1f/s)", after - before,
                  (after - before) / seconds);
    return b;
}

// A guest's device that has joined and talked a while (acknowledging what it was sent); nothing
// when it could not join.
std::unique_ptr<Device> joined(uint32_t ip, int lobbyPort, bool reusePort = false) {
    const int port = joinAndDownload(ip, lobbyPort);
    auto d = std::make_unique<Device>(ip, port, reusePort);
    if (port < 0 || !d->hello()) return nullptr;
    for (int i = 0; i < 10; ++i) {
        d->sendRaw(d->datagram());
        d->drain(100);
    }
    return d;
}

std::vector<uint32_t> addresses(int b, int n, int first = 1) {
    std::vector<uint32_t> v;
    for (int i = 0; i < n; ++i)
        v.push_back(loopbackIp(0, b, first + i));
    return v;
}

void slowloris(int lobbyPort, int roomPort, int seconds) {
    const std::vector<uint32_t> ips = addresses(1, 32);
    for (const int target : {lobbyPort, roomPort}) {
        const bool lobby = target == lobbyPort;
        std::atomic<bool> stop{false}, stopHonest{false};
        std::atomic<uint64_t> reopened{0};
        std::thread siege([&] { holdIdle(stop, ips, 16, target, reopened); });
        std::this_thread::sleep_for(1s);
        const std::vector<uint8_t> msg = lobby ? wire::encodeListRooms() : wire::encodeDownloadMap(kPassword);
        const uint32_t want = lobby ? wire::kCodeRoomList : wire::kCodeMapData;
        auto ok = [&](const wire::LobbyReply& r) { return r.code == want; };
        Tally fresh, household;
        std::thread a([&] { honest(stopHonest, fresh, target, msg, 100, freshIp, ok); });
        std::thread b([&] {
            honest(
                stopHonest, household, target, msg, 200, [&] { return ips[0]; }, ok);
        });
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        stopHonest = true;
        a.join();
        b.join();
        stop = true;
        siege.join();
        std::printf(
            "siege: 32 addresses x 16 idle connections on the %s port (%llu re-opened): %s from a "
            "fresh address served %s; from a besieging address %s\n",
            lobby ? "lobby" : "room", static_cast<unsigned long long>(reopened.load()),
            lobby ? "room list" : "map download", fresh.text().c_str(), household.text().c_str());
        std::fflush(stdout);
        // The server forgets the siege's connections before the next attack.
        std::this_thread::sleep_for(2s);
    }
}

// Rooms one address can hold: created as fast as the lobby answers, with or without their map.
void roomGrab(int lobbyPort, int seconds, const std::vector<uint8_t>& map) {
    for (const bool upload : {true, false}) {
        const uint32_t ip = loopbackIp(0, 3, upload ? 3 : 1);
        const auto start = Clock::now();
        int made = 0, refusedInRow = 0;
        double lastMs = 0;
        while (msSince(start) < seconds * 1000.0 && refusedInRow < 50) {
            const std::string name =
                std::string(upload ? "mapped-" : "grab-") + std::to_string(made + refusedInRow);
            const wire::LobbyReply c =
                reply(soak::tcpRequest(ip, lobbyPort, wire::encodeCreateRoom(name, "x")));
            bool ok = c.code == wire::kCodeRoomCreated;
            if (ok && upload)
                ok = reply(soak::tcpRequest(ip, c.roomPortTCP, wire::encodeUploadMap(map))).code ==
                     wire::kCodeMapUploaded;
            if (ok) {
                ++made;
                refusedInRow = 0;
                lastMs = msSince(start);
            } else {
                ++refusedInRow;
            }
        }
        const wire::LobbyReply other =
            reply(soak::tcpRequest(loopbackIp(0, 3, upload ? 4 : 2), lobbyPort,
                                   wire::encodeCreateRoom(upload ? "other2" : "other", "x")));
        std::printf("siege: one address created %d rooms %s in %.2f s; a create from another address: %s\n",
                    made, upload ? "with their map" : "without a map", lastMs / 1000.0,
                    wire::codeName(other.code).c_str());
        std::fflush(stdout);
    }
}

// Wrong passwords, one request after another from each address, every 50th the right one (what an
// attacker learns: a guess checked). Answers per second and how many right ones got through.
struct Guessing {
    std::atomic<int> answers{0}, right{0}, rightTried{0};
};

void guessFrom(std::atomic<bool>& stop, Guessing& g, uint32_t ip, int port, bool download, int maxGuesses) {
    for (int i = 0; !stop && i < maxGuesses; ++i) {
        const bool isRight = i % 50 == 49;
        const std::string pw = isRight ? kPassword : "guess" + std::to_string(i);
        const auto msg = download ? wire::encodeDownloadMap(pw) : wire::encodeJoinRoom(kRoom, pw);
        const wire::LobbyReply r = reply(soak::tcpRequest(ip, port, msg, 5000));
        if (r.code != 0) ++g.answers;
        if (isRight) {
            ++g.rightTried;
            if (r.code == wire::kCodeRoomJoined || r.code == wire::kCodeMapData) ++g.right;
        }
    }
}

void guessing(int lobbyPort, int roomPort, int seconds) {
    // The latency of an honest room list with nobody guessing.
    {
        std::atomic<bool> stop{false};
        Tally idle;
        std::thread t([&] {
            honest(stop, idle, lobbyPort, wire::encodeListRooms(), 50, freshIp,
                   [](const wire::LobbyReply& r) { return r.code == wire::kCodeRoomList; });
        });
        std::this_thread::sleep_for(3s);
        stop = true;
        t.join();
        std::printf("siege: honest room list with no attack: %s\n", idle.text().c_str());
    }
    for (const bool download : {false, true}) {
        std::atomic<bool> stop{false};
        Guessing g;
        const double checked0 = passwordChecks(download ? "download" : "join");
        const auto start = Clock::now();
        std::thread t([&] {
            guessFrom(stop, g, loopbackIp(0, 4, download ? 2 : 1), download ? roomPort : lobbyPort, download,
                      3000);
        });
        while (msSince(start) < seconds * 1000.0 && g.answers + 0 < 3000)
            std::this_thread::sleep_for(10ms);
        stop = true;
        t.join();
        const double s = msSince(start) / 1000.0;
        std::printf(
            "siege: one address guessing on %s: %d answers in %.1f s (%.0f/s), right password got "
            "through %d/%d times%s\n",
            download ? "a room's download" : "join", g.answers.load(), s, g.answers / s, g.right.load(),
            g.rightTried.load(),
            checkedText(checked0, passwordChecks(download ? "download" : "join"), s).c_str());
        std::fflush(stdout);
    }
    std::atomic<bool> stop{false}, stopHonest{false};
    Guessing g;
    std::vector<std::thread> ts;
    const double checked0 = passwordChecks("join");
    const auto start = Clock::now();
    for (uint32_t ip : addresses(4, 16, 11))
        ts.emplace_back([&, ip] { guessFrom(stop, g, ip, lobbyPort, false, 1 << 30); });
    Tally list, join;
    std::thread h1([&] {
        honest(stopHonest, list, lobbyPort, wire::encodeListRooms(), 50, freshIp,
               [](const wire::LobbyReply& r) { return r.code == wire::kCodeRoomList; });
    });
    std::thread h2([&] {
        honest(stopHonest, join, lobbyPort, wire::encodeJoinRoom(kRoom, kPassword), 500, freshIp,
               [](const wire::LobbyReply& r) { return r.code == wire::kCodeRoomJoined; });
    });
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    stop = stopHonest = true;
    for (auto& t : ts)
        t.join();
    h1.join();
    h2.join();
    const double s = msSince(start) / 1000.0;
    // The honest joins were checked too.
    const double checked1 = passwordChecks("join") - join.served;
    std::printf(
        "siege: 16 addresses guessing on join: %.0f answers/s, right password got through %d/%d%s; "
        "meanwhile honest room list %s; honest join %s\n",
        g.answers / s, g.right.load(), g.rightTried.load(), checkedText(checked0, checked1, s).c_str(),
        list.text().c_str(), join.text().c_str());
    std::fflush(stdout);
}

// A joined device whose backlog is large, answered for its small datagram: at the game's ten a
// second, then flooded a thousand a second (a forger using its address).
void reflection(int lobbyPort) {
    const auto guest = joined(loopbackIp(0, 5, 1), lobbyPort), other = joined(loopbackIp(0, 5, 2), lobbyPort);
    if (!guest || !other) {
        std::printf("siege: reflection: the guests could not join\n");
        return;
    }
    Device &g = *guest, &a = *other;
    for (int i = 0; i < 400; ++i) {
        wire::UpdateRecord r;
        r.ut = wire::UpdateType::BuildNew;
        r.buildType = 1;
        r.x = static_cast<int16_t>(i % 200);
        r.z = static_cast<int16_t>(30 + i / 200);
        a.unsent.push_back(r);
        ++a.oseq;
    }
    for (int i = 0; i < 200 && !a.unsent.empty(); ++i) {
        a.sendRaw(a.datagram());
        a.drain(20);
    }
    // From here the guest acknowledges nothing new: the backlog stays.
    const std::vector<uint8_t> small = g.datagram();
    for (const int rate : {10, 1000}) {
        g.bytesIn = g.bytesOut = g.datagramsIn = 0;
        const auto start = Clock::now();
        const int total = rate == 10 ? 30 : 2000;
        for (int i = 0; i < total; ++i) {
            g.sendRaw(small);
            if (rate == 10) {
                a.sendRaw(a.datagram());
                a.drain(0);
            }
            std::this_thread::sleep_until(start + std::chrono::microseconds(1'000'000LL * (i + 1) / rate));
            g.drain(0, false);
        }
        g.drain(200, false);
        const double s = msSince(start) / 1000.0;
        std::printf(
            "siege: joined device with a backlog, %d datagrams of %zu bytes at %d/s: %llu bytes back "
            "in %llu datagrams (%.1f per datagram sent, %.1fx the bytes sent, %.0f bytes/s)\n",
            total, small.size(), rate, static_cast<unsigned long long>(g.bytesIn),
            static_cast<unsigned long long>(g.datagramsIn), static_cast<double>(g.bytesIn) / total,
            static_cast<double>(g.bytesIn) / static_cast<double>(g.bytesOut),
            static_cast<double>(g.bytesIn) / s);
        std::fflush(stdout);
    }
}

// A goodbye sent with a talking device's address and port (a second socket on the same port, as a
// spoofer's datagram would arrive), then the device goes on as before.
void forgedGoodbye(int lobbyPort) {
    const auto device = joined(loopbackIp(0, 6, 1), lobbyPort, true);
    if (!device) {
        std::printf("siege: forged goodbye: the device could not join\n");
        return;
    }
    Device& v = *device;
    const int port = v.port;
    const int before = roomPlayers(lobbyPort);
    sockaddr_in self{};
    socklen_t len = sizeof self;
    getsockname(v.fd, reinterpret_cast<sockaddr*>(&self), &len);
    {
        const int f = socket(AF_INET, SOCK_DGRAM, 0);
        const int one = 1;
        setsockopt(f, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
        bind(f, reinterpret_cast<const sockaddr*>(&self), sizeof self);
        const std::vector<uint8_t> bye = wire::encodeGoodbye();
        const sockaddr_in a = soak::endpoint(soak::kLobbyIp, port);
        sendto(f, bye.data(), bye.size(), 0, reinterpret_cast<const sockaddr*>(&a), sizeof a);
        close(f);
    }
    // The device goes on at ten a second; what it gets from half a second on counts.
    int answered = 0, sent = 0;
    const auto start = Clock::now();
    while (msSince(start) < 3000) {
        v.sendRaw(v.datagram());
        const int got = v.drain(100);
        if (msSince(start) > 500) {
            ++sent;
            answered += got > 0 ? 1 : 0;
        }
    }
    std::printf(
        "siege: forged goodbye for a talking device: players %d before, %d after; its datagrams "
        "answered afterwards %d/%d\n",
        before, roomPlayers(lobbyPort), answered, sent);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: lobby_siege LOBBY_PORT LOBBY_PID SECONDS_PER_ATTACK [METRICS_PORT]\n");
        return 2;
    }
    const int lobbyPort = std::stoi(argv[1]), pid = std::stoi(argv[2]), seconds = std::stoi(argv[3]);
    if (argc == 5) gMetricsPort = std::stoi(argv[4]);
    MapData m;
    for (int i = 0; i < 40; ++i)
        m.raft.push_back({BuildableType::Floor, i % 6, 0, i / 6, 0});
    const std::vector<uint8_t> map = encodeMap(m);

    // The honest owner's room, kept open by its device for the whole siege.
    const wire::LobbyReply c =
        reply(soak::tcpRequest(soak::kLobbyIp, lobbyPort, wire::encodeCreateRoom(kRoom, kPassword)));
    if (c.code != wire::kCodeRoomCreated ||
        reply(soak::tcpRequest(soak::kLobbyIp, c.roomPortTCP, wire::encodeUploadMap(map))).code !=
            wire::kCodeMapUploaded) {
        std::fprintf(stderr, "siege: the honest room could not be opened\n");
        return 1;
    }
    const int roomPort = c.roomPortTCP;
    std::atomic<bool> done{false};
    std::thread owner([&] {
        Device d(soak::kLobbyIp, roomPort);
        while (!done) {
            d.sendRaw(d.datagram());
            d.drain(100);
        }
        d.sendRaw(wire::encodeGoodbye());
    });
    const long rss0 = soak::rssKb(pid);
    slowloris(lobbyPort, roomPort, seconds);
    roomGrab(lobbyPort, seconds, map);
    guessing(lobbyPort, roomPort, seconds);
    reflection(lobbyPort);
    forgedGoodbye(lobbyPort);
    done = true;
    owner.join();
    std::printf("siege: lobby RSS kB at start %ld, end %ld\n", rss0, soak::rssKb(pid));
    return 0;
}
