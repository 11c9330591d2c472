// The lobby's parts on their own: who holds connections, password guesses, the hashing threads,
// the limits sized to a host, the fleet's host-to-host requests and directory addresses.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <thread>

#include "lobby/Capacity.h"
#include "lobby/Connections.h"
#include "lobby/Directory.h"
#include "lobby/HashPool.h"
#include "lobby/LobbyServer.h"
#include "lobby/PasswordGuard.h"
#include "lobby/PeerLink.h"

using lobby::ConnectionTable;

namespace {

bool has(const std::vector<uint64_t>& v, uint64_t id) {
    return std::find(v.begin(), v.end(), id) != v.end();
}

}  // namespace

// One address: its waiting connections give way to its own newest, the longest quiet first; what is
// being answered counts towards its total, which is refused only when nothing of it waits.
TEST(ConnectionTable, AnAddressMakesRoomForItself) {
    ConnectionTable t({100, 4, 2});
    const uint32_t a = 1, b = 2;
    const auto c1 = t.admit(a, 0), c2 = t.admit(a, 1);
    ASSERT_NE(c1.id, 0u);
    ASSERT_NE(c2.id, 0u);
    t.heard(c1.id, 5);
    const auto c3 = t.admit(a, 6);
    ASSERT_NE(c3.id, 0u);
    EXPECT_EQ(c3.evicted, std::vector<uint64_t>{c2.id}) << "the one quiet the longest goes";
    // Another address is not touched by any of it.
    const auto other = t.admit(b, 7);
    EXPECT_TRUE(other.evicted.empty());

    t.answering(c1.id);
    t.answering(c3.id);
    const auto c4 = t.admit(a, 8);
    t.answering(c4.id);
    const auto c5 = t.admit(a, 9);
    ASSERT_NE(c5.id, 0u);
    t.answering(c5.id);
    EXPECT_EQ(t.admit(a, 10).id, 0u) << "four being answered: the address is full";
    EXPECT_EQ(t.counts().answering, 4);
    t.release(c1.id);
    EXPECT_NE(t.admit(a, 11).id, 0u);
}

// In all: a waiting connection of the address with the most waiting gives way (its oldest), so
// one request on its way from an address of its own outlasts a flood from several; among equals
// the one waiting longest goes; refused only when none waits. An id that already gave way is
// released without counting twice.
TEST(ConnectionTable, TheTotalGivesWayToTheGreediest) {
    ConnectionTable t({4, 10, 10});
    const auto honest = t.admit(9, 0);
    const auto f1 = t.admit(1, 1), f2 = t.admit(1, 2);
    const auto g1 = t.admit(2, 3);
    // Full. Address 1 has the most waiting: its oldest goes, not the older honest one.
    EXPECT_EQ(t.admit(2, 4).evicted, std::vector<uint64_t>{f1.id});
    // Now address 2 has the most.
    EXPECT_EQ(t.admit(2, 5).evicted, std::vector<uint64_t>{g1.id});
    // However fast it comes back, it takes its own places.
    for (int64_t at = 6; at < 20; ++at) {
        const auto e = t.admit(2, at).evicted;
        EXPECT_FALSE(has(e, honest.id) || has(e, f2.id)) << at;
    }
    t.release(f1.id);
    EXPECT_EQ(t.counts().waiting, 4);
    // Among equals, the one waiting longest goes.
    ConnectionTable eq({3, 10, 10});
    const auto a = eq.admit(1, 0);
    eq.admit(2, 1);
    eq.admit(3, 2);
    EXPECT_EQ(eq.admit(4, 3).evicted, std::vector<uint64_t>{a.id});
    // Nothing waiting: refused.
    ConnectionTable full({2, 10, 10});
    const auto x = full.admit(1, 0), y = full.admit(2, 1);
    full.answering(x.id);
    full.answering(y.id);
    EXPECT_EQ(full.admit(3, 2).id, 0u);
    full.release(y.id);
    EXPECT_NE(full.admit(3, 3).id, 0u);
    EXPECT_EQ(full.counts().waiting + full.counts().answering, 2);
}

// Password checks: a few free per address, then waits that double; a success gives its try back.
// A burst sent at once counts in full. Per room, only addresses that failed there wait, so the
// right password from anyone else still goes through however much the room is guessed at.
TEST(PasswordGuard, FailuresBackOff) {
    lobby::PasswordGuard g;
    const std::string room = "raft";
    int64_t t = 0;
    // One check, answered at once.
    auto attempt = [&](uint32_t ip, const std::string& r, int64_t at, bool right) {
        const auto c = g.begin(ip, r, at);
        if (c) g.finish(*c, right, at);
        return c.has_value();
    };
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(attempt(1, room, t, false));
    // The fourth is checked, and from then on each waits twice as long as the last.
    for (const int64_t wait : {1'000, 2'000, 4'000, 8'000}) {
        ASSERT_TRUE(attempt(1, room, t, false));
        EXPECT_FALSE(g.begin(1, room, t + wait - 1)) << wait;
        t += wait;
    }
    // A success refunds itself but not what came before.
    ASSERT_TRUE(attempt(1, room, t, true));
    ASSERT_TRUE(attempt(1, room, t, false));
    EXPECT_FALSE(g.begin(1, room, t + 15'000));
    // Forgotten after a quarter of an hour without a failure.
    EXPECT_TRUE(g.begin(1, room, t + 900'000));

    // Sent at once, before any answer: three free, the fourth checked, the rest refused.
    lobby::PasswordGuard burst;
    int allowed = 0;
    for (int i = 0; i < 10; ++i)
        allowed += burst.begin(2, room, 0) ? 1 : 0;
    EXPECT_EQ(allowed, 4);
    // An honest player who mistyped a few times and then gets it right is not held back.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(attempt(3, room, t, false));
    ASSERT_TRUE(attempt(3, room, t, true));
    EXPECT_TRUE(g.begin(3, room, t));
}

TEST(PasswordGuard, ARoomBacksOffOnlyForThoseWhoFailedThere) {
    lobby::PasswordGuard g;
    const std::string room = "raft";
    auto attempt = [&](uint32_t ip, const std::string& r, int64_t at, bool right) {
        const auto c = g.begin(ip, r, at);
        if (c) g.finish(*c, right, at);
        return c.has_value();
    };
    // Eleven addresses one wrong guess each: the room's free ten are used up.
    for (uint32_t ip = 100; ip < 111; ++ip)
        ASSERT_TRUE(attempt(ip, room, 0, false));
    EXPECT_FALSE(g.begin(100, room, 10)) << "failed here, and the room waits";
    EXPECT_TRUE(attempt(100, "another", 10, true)) << "the address itself may still try elsewhere";
    EXPECT_TRUE(attempt(500, room, 10, true)) << "a newcomer still gets its try";
    // The room's wait doubles with its failures, for the failed addresses all at once.
    EXPECT_TRUE(attempt(101, room, 1'000, false));
    EXPECT_FALSE(g.begin(102, room, 2'999));
    EXPECT_TRUE(g.begin(102, room, 3'000));
    // A closed room's count goes with it.
    g.forgetRoom(room);
    EXPECT_TRUE(g.begin(103, room, 3'001));
}

// One thread, held by a first job while others queue: the addresses take turns, and when the
// queue is full the address with the most queued gives way, its newest job first.
TEST(HashPool, AddressesTakeTurnsAndTheGreediestGivesWay) {
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    std::mutex m;
    std::vector<std::string> ran, busy;
    auto job = [&](std::string name) {
        return std::pair{[&, name] {
                             std::lock_guard<std::mutex> g(m);
                             ran.push_back(name);
                         },
                         [&, name] {
                             std::lock_guard<std::mutex> g(m);
                             busy.push_back(name);
                         }};
    };
    {
        lobby::HashPool pool(1, 4);
        pool.submit(
            9, [open] { open.wait(); }, [] {});
        while (pool.queued() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (const char* n : {"a0", "a1", "a2", "a3"}) {
            auto [w, b] = job(n);
            pool.submit(1, w, b);
        }
        auto [bw, bb] = job("b0");
        pool.submit(2, bw, bb);
        auto [aw, ab] = job("a4");
        pool.submit(1, aw, ab);
        gate.set_value();
        for (int i = 0; i < 2000; ++i) {
            {
                std::lock_guard<std::mutex> g(m);
                if (ran.size() == 4) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"a0", "b0", "a1", "a2"}));
    EXPECT_EQ(busy, (std::vector<std::string>{"a3", "a4"}));
}

TEST(Capacity, LimitsFollowTheHost) {
    constexpr uint64_t GiB = 1ull << 30;
    struct Case {
        const char* what;
        lobby::HostFacts host;
        int rooms, lastPort, connections;
        bool noted;
    };
    for (const Case& c : {
             Case{"four cores", {4, 24 * GiB, 65536}, 4000, 23999, 65536 - 64 - 8000, false},
             Case{"many cores: the ports below the ephemeral range",
                  {15, 24 * GiB, 65536},
                  12768,
                  32767,
                  65536 - 64 - 2 * 12768,
                  false},
             Case{"little memory", {4, GiB / 2, 65536}, 1024, 21023, 65536 - 64 - 2048, false},
             Case{"few descriptors: a quarter kept for connections",
                  {4, 24 * GiB, 1024},
                  360,
                  20359,
                  240,
                  true},
         }) {
        SCOPED_TRACE(c.what);
        lobby::LobbyConfig cfg;
        const std::vector<std::string> notes = lobby::sizeToHost(cfg, c.host);
        EXPECT_EQ(cfg.threads, c.host.cores);
        EXPECT_EQ(cfg.maxRooms, c.rooms);
        EXPECT_EQ(cfg.roomPortFirst, 20000);
        EXPECT_EQ(cfg.roomPortLast, c.lastPort);
        EXPECT_EQ(cfg.maxConnections, c.connections);
        EXPECT_EQ(notes.empty(), !c.noted);
    }
    // What the operator set is kept where it fits, and lowered with a word where it does not.
    lobby::LobbyConfig cfg;
    cfg.roomPortFirst = 30000;
    cfg.roomPortLast = 30049;
    cfg.maxRooms = 100;
    cfg.maxConnections = 100000;
    cfg.threads = 2;
    const std::vector<std::string> notes = lobby::sizeToHost(cfg, {8, 24 * GiB, 4096});
    EXPECT_EQ(cfg.threads, 2);
    EXPECT_EQ(cfg.maxRooms, 50);
    EXPECT_EQ(cfg.roomPortLast, 30049);
    EXPECT_EQ(cfg.maxConnections, 4096 - 64 - 100);
    EXPECT_EQ(notes.size(), 2u);
    lobby::LobbyConfig tight;
    EXPECT_THROW(lobby::sizeToHost(tight, {4, 24 * GiB, 100}), std::runtime_error);
}

TEST(PeerLink, RequestsByteForByteAndWhatIsNoRequest) {
    lobby::PeerRequest r;
    r.kind = lobby::PeerRequest::Kind::Join;
    r.clientIp = 0x7F000005;  // 127.0.0.5
    r.port = 20001;
    r.name = "isle";
    r.password = "pw";
    const std::vector<uint8_t> bytes = lobby::encodePeerRequest(r);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{'D',  'W', 'H', 'H', 1, 2,   0x05, 0,   0,   0x7F, 0x21,
                                           0x4E, 0,   0,   4,   2, 'i', 's',  'l', 'e', 'p',  'w'}));
    const auto back = lobby::decodePeerRequest(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->kind, r.kind);
    EXPECT_EQ(back->clientIp, r.clientIp);
    EXPECT_EQ(back->port, r.port);
    EXPECT_EQ(back->name, r.name);
    EXPECT_EQ(back->password, r.password);
    // How much a stream still needs, as its bytes arrive.
    for (size_t n = 0; n < bytes.size(); ++n) {
        const int need = lobby::peerRequestLength(std::span(bytes).first(n));
        EXPECT_EQ(need, n < lobby::kPeerHeaderSize ? 0 : 22) << n;
        EXPECT_FALSE(lobby::decodePeerRequest(std::span(bytes).first(n))) << n;
    }
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
    };
    for (const Case& c : {Case{"another magic", 0, 'X'}, Case{"another version", 4, 2},
                          Case{"no such kind", 5, 0}, Case{"no such kind", 5, 3}}) {
        std::vector<uint8_t> bad = bytes;
        bad[c.at] = c.value;
        EXPECT_EQ(lobby::peerRequestLength(bad), -1) << c.what;
        EXPECT_FALSE(lobby::decodePeerRequest(bad)) << c.what;
    }
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(lobby::decodePeerRequest(longer));
    // A create with the longest name and password the lobby takes, and an empty password.
    r.kind = lobby::PeerRequest::Kind::Create;
    r.name = std::string(255, 'n');
    r.password.clear();
    const auto big = lobby::decodePeerRequest(lobby::encodePeerRequest(r));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->name, r.name);
    EXPECT_EQ(big->password, "");
}

TEST(Directory, AddressesAndHostIds) {
    struct Case {
        const char* url;
        const char* host;  // nullptr: refused
        int port = 0, db = 0;
    };
    for (const Case& c :
         {Case{"redis://127.0.0.1:6380", "127.0.0.1", 6380, 0},
          Case{"redis://redis.internal", "redis.internal", 6379, 0},
          Case{"redis://10.0.0.2:6379/3", "10.0.0.2", 6379, 3}, Case{"http://10.0.0.2:6379", nullptr},
          Case{"redis://:secret@10.0.0.2:6379", nullptr}, Case{"redis://10.0.0.2:0", nullptr},
          Case{"redis://10.0.0.2:70000", nullptr}, Case{"redis://:6379", nullptr},
          Case{"redis://10.0.0.2:6379/x", nullptr}, Case{"redis://a b:1", nullptr}}) {
        SCOPED_TRACE(c.url);
        std::string why;
        const auto a = lobby::parseDirectoryAddress(c.url, &why);
        ASSERT_EQ(a.has_value(), c.host != nullptr) << why;
        if (!a) {
            EXPECT_FALSE(why.empty());
            continue;
        }
        EXPECT_EQ(a->host, c.host);
        EXPECT_EQ(a->port, c.port);
        EXPECT_EQ(a->db, c.db);
    }
    for (const char* ok : {"h0", "lobby-2.eu:20000", "A_b.c"})
        EXPECT_TRUE(lobby::validHostId(ok)) << ok;
    for (const std::string& bad :
         {std::string(), std::string(65, 'a'), std::string("a b"), std::string("a/b"), std::string("h\n")})
        EXPECT_FALSE(lobby::validHostId(bad)) << bad;
}
