// Strangers against a real driftwood-lobby, from many loopback addresses: idle connections held
// open, rooms taken, passwords guessed, what a password leaves in memory, the metrics port poked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "LobbyHarness.h"

using namespace lobbytest;
using namespace std::chrono_literals;

namespace {

// Holds `per` idle connections from each address of `from` to `port`, re-opening each one the
// server closes, until it goes.
class IdleSiege {
public:
    IdleSiege(std::vector<std::string> from, int per, int port) : from_(std::move(from)) {
        thread_ = std::thread([this, per, port] { run(per, port); });
    }
    ~IdleSiege() {
        stop_ = true;
        thread_.join();
    }

private:
    void run(int per, int port) {
        std::vector<std::pair<int, const char*>> conns;
        for (const std::string& ip : from_)
            for (int i = 0; i < per; ++i)
                conns.push_back({idleConnection(ip.c_str(), port), ip.c_str()});
        while (!stop_) {
            std::vector<pollfd> p;
            for (auto& [fd, ip] : conns)
                p.push_back({fd, POLLIN | POLLRDHUP, 0});
            poll(p.data(), p.size(), 10);
            for (size_t i = 0; i < conns.size(); ++i) {
                auto& [fd, ip] = conns[i];
                if (fd >= 0 && !(p[i].revents & (POLLIN | POLLRDHUP | POLLHUP | POLLERR))) continue;
                if (fd >= 0) close(fd);
                fd = idleConnection(ip, port);
            }
        }
        for (auto& [fd, ip] : conns)
            if (fd >= 0) close(fd);
    }

    std::vector<std::string> from_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

int metricsPort(LobbyProcess& l) {
    return l.loggedPort("metrics on http://127.0.0.1:");
}

}  // namespace

// Idle connections from many addresses, re-opened as they are dropped, on the lobby port and on a
// room's: a request from any other address is still answered, and so is one from a besieging
// address (a household behind one NAT). More idle connections are tried than the cap holds, so the
// oldest give way.
TEST(Defences, IdleConnectionsGiveWay) {
    LobbyProcess l({"--max-connections", "30", "--max-waiting-per-address", "4", "--metrics", "127.0.0.1:0"});
    const int mport = metricsPort(l);
    const int room = openRoom(l, "home");
    ASSERT_GT(room, 0);
    {
        // Alone, an idle connection is closed after its first step (3 s of the server's clock).
        const int fd = idleConnection("127.0.11.1", l.port());
        EXPECT_FALSE(closedByServer(fd, 100ms));
        EXPECT_TRUE(closedByServer(fd, 2s));
        close(fd);
    }
    std::vector<std::string> besiegers;
    for (int i = 1; i <= 10; ++i)
        besiegers.push_back("127.0.9." + std::to_string(i));
    for (const int port : {l.port(), room}) {
        SCOPED_TRACE(port == l.port() ? "lobby port" : "room port");
        const bool lobbyPort = port == l.port();
        const std::vector<uint8_t> msg = lobbyPort ? wire::encodeListRooms() : wire::encodeDownloadMap("pw");
        const uint32_t want = lobbyPort ? wire::kCodeRoomList : wire::kCodeMapData;
        IdleSiege siege(besiegers, 6, port);
        std::this_thread::sleep_for(300ms);
        int fresh = 0, household = 0;
        for (int i = 0; i < 20; ++i) {
            const std::string from = "127.0.10." + std::to_string(i + (lobbyPort ? 1 : 101));
            fresh += request(port, msg, from.c_str()).code == want ? 1 : 0;
        }
        for (int i = 0; i < 10; ++i)
            household += request(port, msg, besiegers[0].c_str()).code == want ? 1 : 0;
        EXPECT_GE(fresh, 19);
        EXPECT_GE(household, 5);
    }
    const HttpReply m = http(mport, "GET /metrics HTTP/1.1\r\n\r\n");
    EXPECT_GT(metric(m.body, "driftwood_lobby_connections_total{event=\"gave_way\"}"), 0) << m.body;
}

// A goodbye forged with a talking device's address and port leaves it in its slot, over real
// sockets; the device's own goodbye, followed by quiet, frees it.
TEST(Defences, AForgedGoodbyeKicksNobody) {
    LobbyProcess l;
    const int room = openRoom(l, "bye");
    Device owner(room, true);
    ASSERT_TRUE(owner.exchangeUntil([](const wire::RelayDatagram&) { return true; }));
    owner.forgedGoodbye();
    // Ten times the grace at the tests' clock, talking all along.
    for (int i = 0; i < 20; ++i) {
        owner.send();
        ASSERT_TRUE(owner.receive(200ms).has_value()) << i;
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(request(l.port(), wire::encodeListRooms()).rooms.at(0).players, 1);
    EXPECT_EQ(l.logText().find(" left ("), std::string::npos);
    owner.goodbye();
    EXPECT_TRUE(l.waitForLog(" left ("));
}

// One address holds a few rooms, with or without their map; another address is not held back,
// nor are creates sent all at once let past; a room without its map lives only as long as an
// upload takes.
TEST(Defences, RoomsPerAddress) {
    LobbyProcess l({"--max-rooms-per-address", "2"});
    ASSERT_GT(openRoom(l, "a1"), 0);
    EXPECT_EQ(request(l.port(), wire::encodeCreateRoom("a2", "pw")).code, wire::kCodeRoomCreated);
    EXPECT_EQ(request(l.port(), wire::encodeCreateRoom("a3", "pw")).code, wire::kCodeAlreadyExists);
    EXPECT_EQ(request(l.port(), wire::encodeCreateRoom("b1", "pw"), "127.0.0.2").code,
              wire::kCodeRoomCreated);
    // 20 s of the server's clock.
    ASSERT_TRUE(l.waitForLog("room \"a2\": closed (no map uploaded)", 5s));
    EXPECT_EQ(request(l.port(), wire::encodeCreateRoom("a3", "pw")).code, wire::kCodeRoomCreated);

    std::atomic<int> made{0};
    std::vector<std::thread> ts;
    for (int i = 0; i < 8; ++i)
        ts.emplace_back([&, i] {
            const auto r =
                request(l.port(), wire::encodeCreateRoom("c" + std::to_string(i), "pw"), "127.0.0.3");
            made += r.code == wire::kCodeRoomCreated ? 1 : 0;
        });
    for (auto& t : ts)
        t.join();
    EXPECT_EQ(made, 2);
}

// Wrong passwords back off per address (join and download alike) and per room, without holding
// back anyone else, and they do not flood the log. At the real clock: the waits are seconds.
TEST(Defences, PasswordGuessesBackOff) {
    LobbyProcess l({}, 1);
    const int room = openRoom(l, "safe", "right");
    ASSERT_GT(room, 0);
    const char* guesser = "127.0.0.5";
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(request(l.port(), wire::encodeJoinRoom("safe", "wrong" + std::to_string(i)), guesser).code,
                  wire::kCodeBadPassword);
    // Three were free; after the fourth it waits a second, and even the right password is refused
    // without being checked.
    EXPECT_EQ(request(l.port(), wire::encodeJoinRoom("safe", "right"), guesser).code, wire::kCodeBadPassword);
    EXPECT_EQ(request(room, wire::encodeDownloadMap("right"), guesser).code, wire::kCodeBadPassword);
    EXPECT_EQ(request(l.port(), wire::encodeJoinRoom("safe", "right"), "127.0.0.6").code,
              wire::kCodeRoomJoined);
    std::this_thread::sleep_for(1100ms);
    EXPECT_EQ(request(l.port(), wire::encodeJoinRoom("safe", "right"), guesser).code, wire::kCodeRoomJoined);

    // Forty addresses one guess each: the room now waits for those who failed on it, not for
    // someone new with the right password.
    for (int i = 1; i <= 40; ++i) {
        const std::string from = "127.0.7." + std::to_string(i);
        EXPECT_EQ(request(l.port(), wire::encodeJoinRoom("safe", "nope"), from.c_str()).code,
                  wire::kCodeBadPassword);
    }
    EXPECT_EQ(request(l.port(), wire::encodeJoinRoom("safe", "right"), "127.0.7.1").code,
              wire::kCodeBadPassword);
    EXPECT_EQ(request(l.port(), wire::encodeJoinRoom("safe", "right"), "127.0.8.1").code,
              wire::kCodeRoomJoined);

    // 47 refusals: a burst of them in the log, then one every few seconds.
    const std::string log = l.logText();
    size_t lines = 0;
    for (size_t at = log.find("refused"); at != std::string::npos; at = log.find("refused", at + 1))
        ++lines;
    EXPECT_GE(lines, 20u);
    EXPECT_LE(lines, 23u);
}

// The cleartext of a password is wiped once it has been hashed or compared: on create, join (right
// and wrong) and download, none of it is left in the lobby's memory.
TEST(Defences, NoPasswordStaysInMemory) {
    LobbyProcess l;
    for (const std::string pw : {"Kq7-unique-Pass-91x", "Sh0rt-pw"}) {
        SCOPED_TRACE(pw);
        const std::string name = "secret" + std::to_string(pw.size());
        const int room = openRoom(l, name, pw);
        ASSERT_GT(room, 0);
        EXPECT_EQ(request(l.port(), wire::encodeJoinRoom(name, pw)).code, wire::kCodeRoomJoined);
        EXPECT_EQ(request(l.port(), wire::encodeJoinRoom(name, pw + "!")).code, wire::kCodeBadPassword);
        EXPECT_EQ(request(room, wire::encodeDownloadMap(pw)).code, wire::kCodeMapData);
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(occurrences(l.pid(), pw), 0);
        // The search itself finds what is there.
        EXPECT_GT(occurrences(l.pid(), name), 0);
    }
}

// The operator's endpoint: the metrics in the Prometheus text format and the health check, and
// what a stranger may send to it.
TEST(Defences, MetricsAndHealth) {
    LobbyProcess l({"--metrics", "127.0.0.1:0"});
    const int mport = metricsPort(l);
    ASSERT_GT(mport, 0);
    const int room = openRoom(l, "watched");
    Device d(room);
    ASSERT_TRUE(d.exchangeUntil([](const wire::RelayDatagram&) { return true; }));
    EXPECT_EQ(request(l.port(), wire::encodeListRooms()).code, wire::kCodeRoomList);
    EXPECT_EQ(request(l.port(), wire::encodeJoinRoom("watched", "no")).code, wire::kCodeBadPassword);

    const HttpReply m = http(mport, "GET /metrics HTTP/1.1\r\nHost: lobby\r\n\r\n");
    ASSERT_EQ(m.status, 200) << m.head;
    EXPECT_NE(m.head.find("Content-Type: text/plain; version=0.0.4"), std::string::npos);
    EXPECT_EQ(metric(m.body, "driftwood_lobby_rooms{state=\"open\"}"), 1);
    EXPECT_EQ(metric(m.body, "driftwood_lobby_devices"), 1);
    EXPECT_GE(metric(m.body, "driftwood_lobby_requests_total{kind=\"list\",result=\"ok\"}"), 1);
    EXPECT_EQ(metric(m.body, "driftwood_lobby_requests_total{kind=\"join\",result=\"bad_password\"}"), 1);
    EXPECT_EQ(metric(m.body, "driftwood_lobby_request_duration_seconds_count{kind=\"create\"}"), 1);
    EXPECT_EQ(metric(m.body, "driftwood_lobby_request_duration_seconds_bucket{kind=\"create\",le=\"+Inf\"}"),
              1);
    EXPECT_GT(metric(m.body, "driftwood_lobby_datagrams_total{direction=\"in\"}"), 0);
    EXPECT_GT(metric(m.body, "driftwood_lobby_datagram_bytes_total{direction=\"out\"}"), 0);
    EXPECT_EQ(metric(m.body, "driftwood_lobby_slot_events_total{event=\"joined\"}"), 1);
    EXPECT_GT(metric(m.body, "process_open_fds"), 0);
    // Every sample is well formed and belongs to a family declared before it.
    const std::regex sample(
        R"(([a-zA-Z_:][a-zA-Z0-9_:]*)(\{[a-zA-Z_][a-zA-Z0-9_]*="[^"\\]*"(,[a-zA-Z_][a-zA-Z0-9_]*="[^"\\]*")*\})? (-?[0-9.e+]+|\+Inf))");
    std::set<std::string> families;
    std::istringstream in(m.body);
    std::string line;
    int samples = 0;
    while (std::getline(in, line)) {
        std::smatch g;
        if (line.rfind("# TYPE ", 0) == 0) {
            families.insert(line.substr(7, line.find(' ', 7) - 7));
            continue;
        }
        if (line.rfind("# HELP ", 0) == 0) continue;
        ASSERT_TRUE(std::regex_match(line, g, sample)) << line;
        std::string family = g[1];
        for (const char* suffix : {"_bucket", "_sum", "_count"})
            if (!families.count(family) && family.size() > strlen(suffix) &&
                family.compare(family.size() - strlen(suffix), std::string::npos, suffix) == 0)
                family.resize(family.size() - strlen(suffix));
        EXPECT_TRUE(families.count(family)) << line;
        ++samples;
    }
    EXPECT_GT(samples, 50);

    const HttpReply h = http(mport, "GET /healthz HTTP/1.1\r\n\r\n");
    EXPECT_EQ(h.status, 200);
    EXPECT_EQ(h.body, "ok\n");

    struct Case {
        std::string raw;
        int status;
    };
    for (const Case& c :
         {Case{"POST /metrics HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", 405},
          Case{"DELETE /healthz HTTP/1.1\r\n\r\n", 405}, Case{"GET /nothing HTTP/1.1\r\n\r\n", 404},
          Case{"GET /metrics HTTP/2.0\r\n\r\n", 505}, Case{"GET /metrics\r\n\r\n", 400},
          Case{"\x16\x03\x01\x02 x\r\n\r\n", 400}, Case{"GET  /metrics HTTP/1.1\r\n\r\n", 400},
          Case{"GET metrics HTTP/1.1\r\n\r\n", 400}, Case{std::string(9000, 'a'), 431},
          Case{"GET /healthz?x=1 HTTP/1.0\n\n", 200}}) {
        SCOPED_TRACE(c.raw.substr(0, 40));
        EXPECT_EQ(http(mport, c.raw).status, c.status);
    }
    const HttpReply head = http(mport, "HEAD /metrics HTTP/1.1\r\n\r\n");
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(head.body.empty());

    // Idle connections: sixteen are held and answered 408 after 5 s; a seventeenth is closed at once.
    std::vector<int> idle;
    for (int i = 0; i < 16; ++i)
        idle.push_back(idleConnection("127.0.0.9", mport));
    std::this_thread::sleep_for(200ms);
    const int extra = idleConnection("127.0.0.9", mport);
    EXPECT_TRUE(closedByServer(extra, 1s));
    close(extra);
    for (int fd : idle) {
        char buf[256] = {};
        pollfd p{fd, POLLIN, 0};
        EXPECT_GT(poll(&p, 1, 7000), 0);
        const ssize_t n = recv(fd, buf, sizeof buf - 1, 0);
        EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0).substr(0, 12), "HTTP/1.1 408");
        close(fd);
    }
    EXPECT_EQ(http(mport, "GET /healthz HTTP/1.1\r\n\r\n").status, 200);
}
