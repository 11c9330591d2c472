// Several driftwood-lobby hosts sharing one room directory in a real redis-server, all on loopback
// with room ranges of their own: rooms spread over the hosts, any front lists and joins them all,
// a host that dies drops out, Redis goes away and comes back, a host drains, and a real game
// joins a room on another host through its front and plays in it.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "LobbyHarness.h"
#include "RedisProcess.h"
#include "engine/Json.h"
#include "network/GameProcess.h"

using namespace lobbytest;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Outside CI a machine without redis-server skips these tests; CI installs it (scripts/install-deps).
#define NEED_REDIS()                                                                            \
    do {                                                                                        \
        if (RedisProcess::binary().empty()) {                                                   \
            if (std::getenv("CI")) FAIL() << "redis-server is not installed";                   \
            GTEST_SKIP() << "redis-server is not installed (scripts/install-deps installs it)"; \
        }                                                                                       \
    } while (0)

// A fleet on one machine: one Redis, and hosts that each take 14 ports of this test's block (the last eight
// are left for a host alone).
struct Fleet {
    RedisProcess redis;
    struct Host {
        std::string id;
        int first = 0, last = 0;
        std::unique_ptr<LobbyProcess> lobby;
    };
    std::vector<Host> hosts;

    // Host number `n` (its id "h<n>"), joined to the directory before it is handed back.
    LobbyProcess& add(std::vector<std::string> extra = {}, double clockSpeed = 1) {
        const int n = static_cast<int>(hosts.size());
        Host h;
        h.id = "h" + std::to_string(n);
        const std::string range = LobbyProcess::roomPorts(14 * n, 14);
        h.first = std::stoi(range);
        h.last = h.first + 13;
        std::vector<std::string> args = {"--directory", redis.url(),    "--host-id",
                                         h.id,          "--room-ports", range};
        args.insert(args.end(), extra.begin(), extra.end());
        h.lobby = std::make_unique<LobbyProcess>(args, clockSpeed);
        EXPECT_TRUE(h.lobby->waitForLog("directory: joined")) << h.lobby->logText();
        hosts.push_back(std::move(h));
        return *hosts.back().lobby;
    }
    // The host whose range holds `port`; -1 for none.
    int hostOf(int port) const {
        for (size_t i = 0; i < hosts.size(); ++i)
            if (port >= hosts[i].first && port <= hosts[i].last) return static_cast<int>(i);
        return -1;
    }
};

std::set<std::string> listed(int port) {
    std::set<std::string> names;
    for (const wire::RoomInfo& r : request(port, wire::encodeListRooms()).rooms)
        names.insert(r.name);
    return names;
}

template <class F>
bool waitFor(F ok, std::chrono::milliseconds timeout = 5s) {
    const auto end = Clock::now() + timeout;
    while (Clock::now() < end) {
        if (ok()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return ok();
}

// Creates a room through the front at `port` from `from` and uploads its map; the room's port, or
// -1 when either was refused.
int openVia(int port, const std::string& name, const std::string& password, const char* from) {
    const wire::LobbyReply c = request(port, wire::encodeCreateRoom(name, password), from);
    if (c.code != wire::kCodeRoomCreated) return -1;
    return request(c.roomPortTCP, wire::encodeUploadMap(sampleMapFile()), from).code == wire::kCodeMapUploaded
               ? c.roomPortTCP
               : -1;
}

std::string address(int n) {
    return "127.0.0." + std::to_string(n);
}

// Median and 90th percentile of `n` room lists from `port`, in ms (a figure, never a check).
std::pair<double, double> listLatency(int port, int n = 200) {
    std::vector<double> ms;
    for (int i = 0; i < n; ++i) {
        const auto t0 = Clock::now();
        request(port, wire::encodeListRooms());
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[ms.size() * 9 / 10]};
}

}  // namespace

TEST(Fleet, RoomsSpreadOverTheHostsAndAnyFrontAnswersForAllOfThem) {
    NEED_REDIS();
    Fleet f;
    LobbyProcess& a = f.add();
    LobbyProcess& b = f.add();
    LobbyProcess& c = f.add({"--no-lobby"});

    // Six rooms, created through both fronts from six addresses: two on each host.
    std::map<std::string, int> port;
    std::vector<int> perHost(3, 0);
    for (int i = 0; i < 6; ++i) {
        const std::string name = "isle" + std::to_string(i), from = address(10 + i);
        port[name] =
            openVia((i % 2 ? b : a).port(), name, "Secret-" + std::to_string(i) + "-Kx", from.c_str());
        ASSERT_GT(port[name], 0) << name;
        ASSERT_GE(f.hostOf(port[name]), 0) << port[name];
        ++perHost[static_cast<size_t>(f.hostOf(port[name]))];
    }
    EXPECT_EQ(perHost, std::vector<int>({2, 2, 2}));
    const std::set<std::string> all = {"isle0", "isle1", "isle2", "isle3", "isle4", "isle5"};
    for (LobbyProcess* front : {&a, &b})
        EXPECT_TRUE(waitFor([&] { return listed(front->port()) == all; })) << front->logText();
    {
        // The same six rooms on one host alone, against the fleet's front.
        LobbyProcess lone({"--room-ports", LobbyProcess::roomPorts(42, 8), "--max-rooms-per-address", "8"},
                          1);
        for (int i = 0; i < 6; ++i)
            ASSERT_GT(openVia(lone.port(), "isle" + std::to_string(i), "pw", "127.0.0.1"), 0);
        const auto [fm, f90] = listLatency(a.port());
        const auto [lm, l90] = listLatency(lone.port());
        std::printf(
            "[ figure ] rooms per host %d/%d/%d; a room list of 6 rooms: through the fleet's front "
            "%.2f ms (90%%: %.2f), from one host alone %.2f ms (90%%: %.2f)\n",
            perHost[0], perHost[1], perHost[2], fm, f90, lm, l90);
    }
    for (const wire::RoomInfo& r : request(a.port(), wire::encodeListRooms()).rooms) {
        EXPECT_EQ(r.players, 0);
        EXPECT_EQ(r.maxPlayers, 8);
        EXPECT_GE(r.time, 0);
        EXPECT_LT(r.time, 60);
    }

    // A room on the host without a lobby port, joined through either front: its host checks the
    // password, and the map comes from the room's own port.
    const auto onC = std::find_if(port.begin(), port.end(), [&](auto& p) { return f.hostOf(p.second) == 2; });
    ASSERT_NE(onC, port.end());
    const std::string pw = "Secret-" + onC->first.substr(4) + "-Kx";
    for (LobbyProcess* front : {&a, &b}) {
        const wire::LobbyReply j = request(front->port(), wire::encodeJoinRoom(onC->first, pw), "127.0.0.40");
        EXPECT_EQ(j.code, wire::kCodeRoomJoined);
        EXPECT_EQ(j.roomPortTCP, onC->second);
        EXPECT_EQ(j.roomPortUDP, onC->second);
    }
    EXPECT_EQ(request(onC->second, wire::encodeDownloadMap(pw), "127.0.0.40").code, wire::kCodeMapData);
    EXPECT_TRUE(c.waitForLog("room \"" + onC->first + "\": map downloaded")) << c.logText();
    EXPECT_EQ(request(b.port(), wire::encodeJoinRoom(onC->first, "wrong"), "127.0.0.41").code,
              wire::kCodeBadPassword);
    EXPECT_EQ(request(a.port(), wire::encodeJoinRoom("nowhere", pw)).code, wire::kCodeNoSuchRoom);
    // Names are the fleet's: a name one host holds is taken on every front.
    for (const auto& [name, p] : port)
        EXPECT_EQ(
            request(f.hostOf(p) == 0 ? b.port() : a.port(), wire::encodeCreateRoom(name, "x"), "127.0.0.42")
                .code,
            wire::kCodeAlreadyExists)
            << name;

    // Wrong passwords count at the room's host, whichever front they came through: three are
    // free, and after the fourth even the right password from that address waits its turn.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(
            request((i % 2 ? b : a).port(), wire::encodeJoinRoom(onC->first, "guess"), "127.0.0.43").code,
            wire::kCodeBadPassword);
    EXPECT_EQ(request(b.port(), wire::encodeJoinRoom(onC->first, pw), "127.0.0.43").code,
              wire::kCodeBadPassword);
    EXPECT_TRUE(waitFor(
        [&] {
            return request(b.port(), wire::encodeJoinRoom(onC->first, pw), "127.0.0.43").code ==
                   wire::kCodeRoomJoined;
        },
        4s));

    // The directory holds what the lists need and no password, nor a hash of one.
    const auto keys = f.redis.command({"KEYS", "*"});
    ASSERT_TRUE(keys);
    size_t values = 0;
    for (const std::string& k : *keys) {
        EXPECT_EQ(k.rfind("driftwood:", 0), 0u) << k;
        const auto type = f.redis.command({"TYPE", k});
        ASSERT_TRUE(type && !type->empty());
        const auto v = f.redis.command({type->front() == "hash" ? "HGETALL" : "SMEMBERS", k});
        ASSERT_TRUE(v);
        for (const std::string& x : *v) {
            ++values;
            EXPECT_EQ(x.find("Secret-"), std::string::npos) << k << ": " << x;
            // A salted hash would be a long run of bytes that are no text.
            EXPECT_TRUE(std::all_of(x.begin(), x.end(), [](char ch) { return ch >= 0x20 && ch < 0x7F; }))
                << k << ": " << x;
            EXPECT_LT(x.size(), 64u) << k << ": " << x;
        }
    }
    EXPECT_GT(values, 20u);
    // Nor does a front keep the password it handed on.
    std::this_thread::sleep_for(100ms);
    for (LobbyProcess* l : {&a, &b, &c})
        EXPECT_EQ(occurrences(l->pid(), pw), 0);
}

TEST(Fleet, TwoFrontsNeverHandOutOnePortAndAnAddressCountsOverTheWholeFleet) {
    NEED_REDIS();
    Fleet f;
    LobbyProcess& a = f.add({"--max-rooms", "3"});
    LobbyProcess& b = f.add({"--max-rooms", "3"});
    f.add({"--no-lobby", "--max-rooms", "3"});

    // Creates sent at once through both fronts; the replies' ports and codes.
    auto burst = [&](int n, const std::function<std::string(int)>& from) {
        std::vector<std::future<wire::LobbyReply>> replies;
        for (int i = 0; i < n; ++i)
            replies.push_back(std::async(std::launch::async, [&, i] {
                const std::string ip = from(i);
                return request((i % 2 ? b : a).port(),
                               wire::encodeCreateRoom("r" + ip + "-" + std::to_string(i), "p"), ip.c_str());
            }));
        std::vector<int> ports;
        int refused = 0;
        for (auto& r : replies) {
            const wire::LobbyReply got = r.get();
            if (got.code == wire::kCodeRoomCreated)
                ports.push_back(got.roomPortTCP);
            else
                refused += got.code == wire::kCodeAlreadyExists;
        }
        return std::pair{ports, refused};
    };
    // One address, eight creates at once over two fronts: it holds four rooms in the fleet.
    auto [mine, mineRefused] = burst(8, [](int) { return address(60); });
    EXPECT_EQ(mine.size(), 4u);
    EXPECT_EQ(mineRefused, 4);
    // Then twelve addresses for the five rooms left in the fleet.
    auto [theirs, theirsRefused] = burst(12, [](int i) { return address(70 + i); });
    EXPECT_EQ(theirs.size(), 5u);
    EXPECT_EQ(theirsRefused, 7);
    std::vector<int> ports = mine;
    ports.insert(ports.end(), theirs.begin(), theirs.end());
    EXPECT_EQ(std::set<int>(ports.begin(), ports.end()).size(), ports.size()) << "a port handed out twice";
    std::vector<int> perHost(3, 0);
    for (int p : ports) {
        ASSERT_GE(f.hostOf(p), 0) << p;
        ++perHost[static_cast<size_t>(f.hostOf(p))];
    }
    EXPECT_EQ(perHost, std::vector<int>({3, 3, 3}));
}

TEST(Fleet, AKilledHostsRoomsLeaveTheListsWithinFifteenSecondsAndTheOthersCarryOn) {
    NEED_REDIS();
    Fleet f;
    LobbyProcess& a = f.add({"--max-rooms", "8"});
    LobbyProcess& b = f.add({"--max-rooms", "8"});
    // A room on a and one on b (equal room free: the first id first), then c joins with the most
    // room free and takes the third.
    std::map<int, std::string> roomOf;
    const auto open = [&](int i) {
        const std::string name = "raft" + std::to_string(i);
        const int p = openVia(a.port(), name, "pw", address(20 + i).c_str());
        ASSERT_GT(p, 0);
        roomOf[f.hostOf(p)] = name;
    };
    open(0);
    open(1);
    LobbyProcess& c = f.add({"--no-lobby"});
    open(2);
    ASSERT_EQ(roomOf.size(), 3u) << "one room on each host";
    for (LobbyProcess* front : {&a, &b})
        ASSERT_TRUE(waitFor([&] { return listed(front->port()).size() == 3; })) << front->logText();

    c.stop(SIGKILL);
    const auto killed = Clock::now();
    // Meanwhile a create still finds a host: c, which has the most room but no longer answers,
    // is passed over.
    const wire::LobbyReply made = request(b.port(), wire::encodeCreateRoom("after", "pw"), "127.0.0.30");
    EXPECT_EQ(made.code, wire::kCodeRoomCreated);
    EXPECT_TRUE(f.hostOf(made.roomPortTCP) == 0 || f.hostOf(made.roomPortTCP) == 1) << made.roomPortTCP;
    EXPECT_NE(b.logText().find("room \"after\": create not answered by its host"), std::string::npos)
        << b.logText();
    // A join for the dead host's room, while it is still listed, finds no room.
    EXPECT_EQ(request(a.port(), wire::encodeJoinRoom(roomOf[2], "pw")).code, wire::kCodeNoSuchRoom);

    bool othersStayed = true;
    const bool gone = waitFor(
        [&] {
            const std::set<std::string> la = listed(a.port()), lb = listed(b.port());
            for (const std::string& n : {roomOf[0], roomOf[1]})
                othersStayed &= la.count(n) && lb.count(n);
            return !la.count(roomOf[2]) && !lb.count(roomOf[2]);
        },
        20s);
    const double listedFor = std::chrono::duration<double>(Clock::now() - killed).count();
    EXPECT_TRUE(gone);
    EXPECT_LT(listedFor, 15);
    EXPECT_TRUE(othersStayed);
    std::printf("[ figure ] a killed host's rooms stayed listed for %.1f s\n", listedFor);
    EXPECT_EQ(request(b.port(), wire::encodeJoinRoom(roomOf[0], "pw")).code, wire::kCodeRoomJoined);
}

TEST(Fleet, WhileRedisIsDownEachHostServesItsOwnRoomsAndTheyRejoinWhenItIsBack) {
    NEED_REDIS();
    Fleet f;
    LobbyProcess& a = f.add({"--metrics", "127.0.0.1:0"});
    LobbyProcess& b = f.add();
    const int mport = a.loggedPort("metrics on http://127.0.0.1:");
    ASSERT_GT(mport, 0);
    std::map<int, std::string> roomOf;
    for (int i = 0; i < 2; ++i) {
        const std::string name = "cove" + std::to_string(i);
        const int p = openVia(a.port(), name, "pw", address(20 + i).c_str());
        ASSERT_GT(p, 0);
        roomOf[f.hostOf(p)] = name;
    }
    ASSERT_EQ(roomOf.size(), 2u);
    ASSERT_TRUE(waitFor([&] { return listed(a.port()).size() == 2 && listed(b.port()).size() == 2; }));

    f.redis.stop(SIGKILL);
    const auto down = Clock::now();
    for (LobbyProcess* l : {&a, &b})
        EXPECT_TRUE(l->waitForLog("directory: lost")) << l->logText();
    // Each host goes on listing its own room; the other's leaves its list once what the
    // directory said is older than the hosts' time-to-live.
    bool ownStayed = true;
    EXPECT_TRUE(waitFor(
        [&] {
            const std::set<std::string> la = listed(a.port()), lb = listed(b.port());
            ownStayed &= la.count(roomOf[0]) && lb.count(roomOf[1]);
            return la == std::set<std::string>{roomOf[0]} && lb == std::set<std::string>{roomOf[1]};
        },
        15s));
    EXPECT_TRUE(ownStayed);
    std::printf("[ figure ] with Redis down, the other host's room stayed listed for %.1f s\n",
                std::chrono::duration<double>(Clock::now() - down).count());
    // Its own rooms are joined, and new ones made, as by a host alone.
    EXPECT_EQ(request(a.port(), wire::encodeJoinRoom(roomOf[0], "pw")).code, wire::kCodeRoomJoined);
    const int lone = openVia(a.port(), "alone", "pw", "127.0.0.30");
    EXPECT_EQ(f.hostOf(lone), 0);
    // The loss is logged once, however often Redis is tried again.
    std::this_thread::sleep_for(2500ms);
    for (LobbyProcess* l : {&a, &b}) {
        const std::string log = l->logText();
        size_t n = 0;
        for (size_t at = log.find("directory: "); at != std::string::npos;
             at = log.find("directory: ", at + 1))
            n += log.compare(at, 16, "directory: lost ") == 0 ||
                 log.compare(at, 24, "directory: cannot reach ") == 0;
        EXPECT_EQ(n, 1u) << log;
    }
    std::string m = http(mport, "GET /metrics HTTP/1.1\r\n\r\n").body;
    EXPECT_EQ(metric(m, "driftwood_lobby_directory_up"), 0);
    EXPECT_EQ(metric(m, "driftwood_lobby_directory_losses_total"), 1);

    f.redis.start();
    const auto back = Clock::now();
    for (LobbyProcess* l : {&a, &b})
        EXPECT_TRUE(l->waitForLog("directory: back at")) << l->logText();
    const std::set<std::string> all = {roomOf[0], roomOf[1], "alone"};
    EXPECT_TRUE(waitFor([&] { return listed(a.port()) == all && listed(b.port()) == all; }));
    std::printf("[ figure ] Redis back: every room listed on every front again after %.1f s\n",
                std::chrono::duration<double>(Clock::now() - back).count());
    EXPECT_EQ(request(b.port(), wire::encodeJoinRoom("alone", "pw")).code, wire::kCodeRoomJoined);
    m = http(mport, "GET /metrics HTTP/1.1\r\n\r\n").body;
    EXPECT_EQ(metric(m, "driftwood_lobby_directory_up"), 1);
    EXPECT_GT(metric(m, "driftwood_lobby_directory_renewals_total{result=\"ok\"}"), 2);
    EXPECT_EQ(metric(m, "driftwood_lobby_directory_hosts"), 1);
    // One of the two first rooms went to b through a.
    EXPECT_EQ(metric(m, "driftwood_lobby_forwarded_total{kind=\"create\",result=\"ok\"}"), 1);
}

// Redis that hangs (stopped, its connections open): every host waits on it only on the directory's
// own thread, so the lists, the joins and the games go on as before.
TEST(Fleet, AHungRedisHoldsUpNeitherTheListsNorTheJoinsNorTheGames) {
    NEED_REDIS();
    Fleet f;
    LobbyProcess& a = f.add();
    LobbyProcess& b = f.add();
    const int here = openVia(a.port(), "steady", "pw", "127.0.0.1");
    ASSERT_EQ(f.hostOf(here), 0);
    const int there = openVia(a.port(), "yonder", "pw", "127.0.0.21");
    ASSERT_EQ(f.hostOf(there), 1);
    ASSERT_TRUE(waitFor([&] { return listed(a.port()).size() == 2 && listed(b.port()).size() == 2; }));
    // The room's owner plays from 127.0.0.1, where it uploaded the map.
    Device owner(here);
    ASSERT_TRUE(owner.exchangeUntil([](const wire::RelayDatagram&) { return true; }));

    f.redis.signal(SIGSTOP);
    const auto end = Clock::now() + 3s;
    int lists = 0, datagrams = 0;
    double slowest = 0;
    while (Clock::now() < end) {
        for (LobbyProcess* front : {&a, &b}) {
            const auto t0 = Clock::now();
            EXPECT_EQ(listed(front->port()).size(), 2u);
            slowest = std::max(slowest, std::chrono::duration<double>(Clock::now() - t0).count());
            ++lists;
        }
        owner.send();
        datagrams += owner.receive(100ms).has_value();
    }
    // A join through the other front for a room it last read: no Redis needed either.
    EXPECT_EQ(request(b.port(), wire::encodeJoinRoom("steady", "pw"), "127.0.0.22").code,
              wire::kCodeRoomJoined);
    f.redis.signal(SIGCONT);
    // Each answer took far less than the second a Redis command may wait.
    EXPECT_LT(slowest, 0.5);
    EXPECT_GT(lists, 20);
    EXPECT_GT(datagrams, 10);
    for (LobbyProcess* l : {&a, &b})
        EXPECT_TRUE(l->waitForLog("directory: back at")) << l->logText();
}

TEST(Fleet, ADrainingHostTakesNoNewRoomsAndStopsWhenItsLastRoomHasEnded) {
    NEED_REDIS();
    Fleet f;
    LobbyProcess& a = f.add({"--max-rooms", "4"});
    // Four times as fast: a room without its map closes after 5 s.
    LobbyProcess& c = f.add({"--no-lobby"}, 4);
    const wire::LobbyReply first = request(a.port(), wire::encodeCreateRoom("last", "pw"), "127.0.0.20");
    ASSERT_EQ(first.code, wire::kCodeRoomCreated);
    ASSERT_EQ(f.hostOf(first.roomPortTCP), 1);

    kill(c.pid(), SIGUSR1);
    ASSERT_TRUE(c.waitForLog("draining")) << c.logText();
    EXPECT_FALSE(c.waitExit(500ms)) << "it stopped with a room open";
    // Its directory entry says so at the next publish; from then on new rooms go elsewhere,
    // though it has the most room free.
    ASSERT_TRUE(waitFor([&] {
        const auto d = f.redis.command({"HGET", "driftwood:host:h1", "draining"});
        return d && !d->empty() && d->front() == "1";
    }));
    for (int i = 0; i < 3; ++i) {
        const wire::LobbyReply r = request(a.port(), wire::encodeCreateRoom("new" + std::to_string(i), "pw"),
                                           address(21 + i).c_str());
        EXPECT_EQ(r.code, wire::kCodeRoomCreated);
        EXPECT_EQ(f.hostOf(r.roomPortTCP), 0);
    }
    EXPECT_EQ(c.waitExit(10s), std::optional<int>(0)) << c.logText();
    EXPECT_NE(c.logText().find("drained: no rooms left"), std::string::npos) << c.logText();
    const auto hosts = f.redis.command({"SMEMBERS", "driftwood:hosts"});
    ASSERT_TRUE(hosts);
    EXPECT_EQ(*hosts, std::vector<std::string>{"h0"});
}

// Strangers on the host-to-host channel: only the fleet's hosts are answered, and only well-formed
// requests.
TEST(Fleet, TheHostToHostChannelAnswersOnlyTheFleetsHosts) {
    NEED_REDIS();
    Fleet f;
    LobbyProcess& a = f.add();
    const int peer = a.loggedPort("host-to-host channel on 127.0.0.1:");
    ASSERT_GT(peer, 0);
    const auto create = [](const std::string& name) {
        std::vector<uint8_t> m = {
            'D', 'W', 'H', 'H', 1, 1, 20, 0, 0, 127, 0, 0, 0, 0, static_cast<uint8_t>(name.size()), 2};
        m.insert(m.end(), name.begin(), name.end());
        m.insert(m.end(), {'p', 'w'});
        return m;
    };
    // Not a host of the fleet: closed without an answer.
    EXPECT_TRUE(tcpRequest(peer, create("forged"), 4s, "127.0.0.9").empty());
    // From a host: well-formed requests are answered, anything else is closed on.
    const std::vector<uint8_t> made = tcpRequest(peer, create("real"), 4s, "127.0.0.1");
    ASSERT_GT(made.size(), 1u);
    const auto reply = wire::decodeReply(std::span(made).subspan(1));
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ(reply.value.code, wire::kCodeRoomCreated);
    EXPECT_EQ(f.hostOf(reply.value.roomPortTCP), 0);
    std::vector<uint8_t> trailing = create("more"), badKind = create("kind"), badVersion = create("version");
    trailing.push_back(0);
    badKind[5] = 9;
    badVersion[4] = 2;
    for (const std::vector<uint8_t>& bad :
         {trailing, badKind, badVersion, std::vector<uint8_t>{'G', 'T', 'R', 'S', 10, 't', 'e', 's', 't', 0}})
        EXPECT_TRUE(tcpRequest(peer, bad, 4s, "127.0.0.1").empty());
    EXPECT_TRUE(a.waitForLog("room \"real\": created")) << a.logText();
    for (const char* n : {"forged", "more", "kind", "version"})
        EXPECT_EQ(a.logText().find(std::string("room \"") + n), std::string::npos) << n;
}

namespace {

std::string createRoomSteps(const std::string& player, const std::string& room) {
    return "mp-name " + player + "\nmp-create " + room +
           " pw\nwait-until /network/mode RoomOwner 60\nwait-until /map/ready true 60\nframes 20\n";
}
std::string joinRoomSteps(const std::string& player, const std::string& room) {
    return "mp-name " + player + "\nmp-join " + room +
           " pw\nwait-until /network/mode RoomGuest 60\nwait-until /map/ready true 60\nframes 20\n";
}

}  // namespace

TEST(Fleet, AGuestJoinsThroughAFrontAndPlaysInARoomAnotherHostHolds) {
    NEED_REDIS();
    Fleet f;
    // The front holds one room at most, so the room goes to the host without a lobby port.
    LobbyProcess& front = f.add({"--max-rooms", "1"});
    LobbyProcess& holder = f.add({"--no-lobby"});
    nettest::GameOptions o;
    o.masterPort = front.port();
    o.seed = 1;
    nettest::GameProcess owner("owner", "", o);
    o.seed = 2;
    nettest::GameProcess guest("guest", "", o);

    auto od = owner.step(createRoomSteps("Owner", "isle"));
    ASSERT_TRUE(od) << owner.describe();
    ASSERT_TRUE(holder.waitForLog("room \"isle\": map uploaded")) << holder.logText() << front.logText();
    auto gd = guest.step(joinRoomSteps("Guest", "isle"));
    ASSERT_TRUE(gd) << guest.describe();
    EXPECT_EQ(gd->at("network").at("mode").asString(), "RoomGuest");
    EXPECT_TRUE(holder.waitForLog("room \"isle\": map downloaded")) << holder.logText();
    EXPECT_EQ(front.logText().find("room \"isle\": created"), std::string::npos) << front.logText();

    // The owner builds a floor beyond the start raft's edge; the guest sees it, and the owner.
    od = owner.step(
        "give Plank 20\ngive Rope 10\ngive Hammer 1\nhold Hammer\nteleport 0 1 -0.2\naim 180 -45\nframes 10\n"
        "use-down\nframes 1\nuse-up\nframes 60\n");
    ASSERT_TRUE(od) << owner.describe();
    ASSERT_EQ(od->at("raft").at("count").asInt(), 5);
    const auto end = Clock::now() + 60s;
    bool seen = false;
    while (!seen && Clock::now() < end) {
        gd = guest.step("frames 10");
        ASSERT_TRUE(gd) << guest.describe();
        int shown = 0;
        for (const Json& av : gd->at("network").at("avatars").items())
            shown += av.at("shown").asBool();
        seen = gd->at("raft").at("count").asInt() == 5 && shown == 1;
    }
    EXPECT_TRUE(seen) << guest.describe();
    EXPECT_TRUE(holder.waitForLog("slot 1 joined")) << holder.logText();
}
