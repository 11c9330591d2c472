// Fleet driver for driftwood-lobby (on demand, not in CI): a real redis-server and three lobby
// hosts on loopback (two fronts and one holding rooms only), ROOMS rooms on each, against one host
// alone holding as many. Prints what the fleet costs and what it does when a part fails:
//   lobby_fleet [ROOMS_PER_HOST] [LIST_SAMPLES]          (default 200 500)
// rooms per host, the create and room-list latencies through a front and on the host alone, how
// long a killed host's rooms stay listed, and the lists while Redis is down and once it is back.
// The lobbies are the build's own driftwood-lobby.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "LobbyHarness.h"
#include "RedisProcess.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using lobbytest::LobbyProcess;
using lobbytest::request;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

struct Spread {
    double median = 0, p90 = 0;
};
Spread spread(std::vector<double> v) {
    if (v.empty()) return {};
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v[v.size() * 9 / 10]};
}

size_t listed(int port) {
    return request(port, wire::encodeListRooms()).rooms.size();
}

std::set<std::string> names(int port) {
    std::set<std::string> out;
    for (const wire::RoomInfo& r : request(port, wire::encodeListRooms()).rooms)
        out.insert(r.name);
    return out;
}

template <class F>
double secondsUntil(F ok, std::chrono::seconds timeout) {
    const auto t0 = Clock::now();
    while (Clock::now() - t0 < timeout) {
        if (ok()) return msSince(t0) / 1000;
        std::this_thread::sleep_for(50ms);
    }
    return -1;
}

// Creates `n` rooms named PREFIX0.. through the fronts in turn, uploading each map; the create
// latencies (ms), and how many were refused.
std::pair<std::vector<double>, int> openRooms(const std::vector<int>& fronts, const std::string& prefix,
                                              int n) {
    const std::vector<uint8_t> map = lobbytest::sampleMapFile();
    std::vector<double> ms;
    int refused = 0;
    for (int i = 0; i < n; ++i) {
        const auto t0 = Clock::now();
        const wire::LobbyReply c = request(fronts[static_cast<size_t>(i) % fronts.size()],
                                           wire::encodeCreateRoom(prefix + std::to_string(i), "pw"));
        ms.push_back(msSince(t0));
        if (c.code != wire::kCodeRoomCreated ||
            request(c.roomPortTCP, wire::encodeUploadMap(map)).code != wire::kCodeMapUploaded)
            ++refused;
    }
    return {ms, refused};
}

std::vector<double> listTimes(int port, int samples) {
    std::vector<double> ms;
    for (int i = 0; i < samples; ++i) {
        const auto t0 = Clock::now();
        request(port, wire::encodeListRooms());
        ms.push_back(msSince(t0));
    }
    return ms;
}

std::string range(int first, int count) {
    return std::to_string(first) + "-" + std::to_string(first + count - 1);
}

int run(int argc, char** argv) {
    const int perHost = argc > 1 ? std::atoi(argv[1]) : 200;
    const int samples = argc > 2 ? std::atoi(argv[2]) : 500;
    if (perHost < 1 || perHost > 2000 || samples < 1) {
        std::fprintf(stderr, "usage: lobby_fleet [ROOMS_PER_HOST (1-2000)] [LIST_SAMPLES]\n");
        return 2;
    }
    if (lobbytest::RedisProcess::binary().empty()) {
        std::fprintf(stderr,
                     "lobby_fleet: redis-server is not installed (scripts/install-deps installs it)\n");
        return 1;
    }
    // Half-speed room clocks: no room closes for want of players while this runs.
    const double clock = 0.5;
    const std::vector<std::string> common = {"--max-rooms", std::to_string(perHost + 10),
                                             "--max-rooms-per-address", "1000000"};
    // The ranges from 20000 up, below the ephemeral ports; each fleet host with room for ten more.
    const int base = 20000;
    auto args = [&](std::vector<std::string> a) {
        a.insert(a.end(), common.begin(), common.end());
        return a;
    };

    // One host alone, with as many rooms as the fleet will hold.
    Spread loneCreate, loneList;
    {
        LobbyProcess lone({"--room-ports", range(base, 3 * perHost), "--max-rooms",
                           std::to_string(3 * perHost), "--max-rooms-per-address", "1000000"},
                          clock);
        auto [ms, refused] = openRooms({lone.port()}, "lone", 3 * perHost);
        loneCreate = spread(ms);
        if (refused) std::printf("fleet: %d creates refused on the host alone\n", refused);
        loneList = spread(listTimes(lone.port(), samples));
    }

    lobbytest::RedisProcess redis;
    const int first = base + 3 * perHost;
    LobbyProcess a(
        args({"--room-ports", range(first, perHost + 10), "--directory", redis.url(), "--host-id", "a"}),
        clock);
    LobbyProcess b(args({"--room-ports", range(first + perHost + 10, perHost + 10), "--directory",
                         redis.url(), "--host-id", "b"}),
                   clock);
    LobbyProcess c(args({"--room-ports", range(first + 2 * perHost + 20, perHost + 10), "--directory",
                         redis.url(), "--host-id", "c", "--no-lobby"}),
                   clock);
    for (LobbyProcess* l : {&a, &b, &c})
        if (!l->waitForLog("directory: joined")) {
            std::fprintf(stderr, "lobby_fleet: a host did not join:\n%s\n", l->logText().c_str());
            return 1;
        }
    auto [ms, refused] = openRooms({a.port(), b.port()}, "isle", 3 * perHost);
    const Spread fleetCreate = spread(ms);
    const size_t all = static_cast<size_t>(3 * perHost - refused);
    const double shown =
        secondsUntil([&] { return listed(a.port()) == all && listed(b.port()) == all; }, 20s);
    int held[3] = {};
    for (const auto& [name, host] : {std::pair{"a", 0}, {"b", 1}, {"c", 2}}) {
        const auto n = redis.command({"HLEN", std::string("driftwood:rooms:") + name});
        held[host] = n && !n->empty() ? std::atoi(n->front().c_str()) : -1;
    }
    const Spread fleetList = spread(listTimes(a.port(), samples));

    std::printf(
        "fleet: rooms per host a/b/c %d/%d/%d (%d refused); all listed on both fronts %.2f s after the last "
        "create\n",
        held[0], held[1], held[2], refused, shown);
    std::printf(
        "fleet: create (its reply)  through a front median %.2f ms, 90%% %.2f ms; one host alone %.2f / %.2f "
        "ms\n",
        fleetCreate.median, fleetCreate.p90, loneCreate.median, loneCreate.p90);
    std::printf(
        "fleet: list of %zu rooms  through a front median %.2f ms, 90%% %.2f ms; one host alone %.2f / %.2f "
        "ms\n",
        all, fleetList.median, fleetList.p90, loneList.median, loneList.p90);

    // c killed: how long its rooms stay listed; creates meanwhile.
    c.stop(SIGKILL);
    const auto killed = Clock::now();
    const size_t others = all - static_cast<size_t>(held[2]);
    int madeWhileListed = 0, triedWhileListed = 0;
    double gone = -1;
    while (msSince(killed) < 30'000) {
        if (listed(a.port()) == others && listed(b.port()) == others) {
            gone = msSince(killed) / 1000;
            break;
        }
        if (triedWhileListed < 5) {
            ++triedWhileListed;
            madeWhileListed +=
                request(b.port(), wire::encodeCreateRoom("after" + std::to_string(triedWhileListed), "pw"))
                    .code == wire::kCodeRoomCreated;
        }
        std::this_thread::sleep_for(50ms);
    }
    std::printf(
        "fleet: host c killed: its %d rooms left both lists after %.1f s; %d of %d creates meanwhile made\n",
        held[2], gone, madeWhileListed, triedWhileListed);

    // Redis stopped: what each front lists, and what it still does.
    std::this_thread::sleep_for(1500ms);
    const std::set<std::string> before = names(a.port());
    // a's open rooms, as the directory has them ("o ..."): those it lists alone.
    size_t ownA = 0;
    if (const auto own = redis.command({"HVALS", "driftwood:rooms:a"}))
        for (const std::string& v : *own)
            ownA += v.rfind("o ", 0) == 0;
    redis.stop(SIGKILL);
    const auto down = Clock::now();
    const double alone = secondsUntil([&] { return listed(a.port()) == ownA; }, 20s);
    const wire::LobbyReply lone = request(a.port(), wire::encodeCreateRoom("alone", "pw"));
    std::printf(
        "fleet: Redis down: each front listed only its own rooms after %.1f s (a: %zu); a create on a front: "
        "%s\n",
        alone, listed(a.port()), lone.code == wire::kCodeRoomCreated ? "made on it" : "refused");
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::max<int64_t>(0, 3000 - static_cast<int64_t>(msSince(down)))));
    redis.start();
    const double back = secondsUntil([&] { return names(a.port()).size() >= before.size(); }, 20s);
    std::printf("fleet: Redis back (empty): every room listed on the front again after %.1f s\n", back);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Every process it started is stopped by its destructor, also when a step fails.
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lobby_fleet: %s\n", e.what());
        return 1;
    }
}
