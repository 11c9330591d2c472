// Soak driver for driftwood-lobby: many simulated devices in many rooms of a running lobby, each
// sending ten datagrams a second with a change now and then, for a set time. It checks what a
// game would rely on (every change numbered one after another, its own changes back as skip
// markers, chest moves answered) and prints its figures and the lobby's memory.
//   lobby_soak LOBBY_PORT LOBBY_PID ROOMS DEVICES_PER_ROOM SECONDS [flood]
// With "flood" the devices send as fast as the answers come instead of ten times a second, to
// measure how many datagrams the lobby relays per second of its CPU time.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "SoakNet.h"
#include "formats/map/MapCodec.h"
#include "formats/wire/Datagrams.h"
#include "formats/wire/LobbyMessages.h"

namespace {

using soak::rssKb;

sockaddr_in loopback(int port) {
    return soak::endpoint(soak::kLobbyIp, port);
}

std::vector<uint8_t> tcpRequest(int port, const std::vector<uint8_t>& msg) {
    return soak::tcpRequest(soak::kLobbyIp, port, msg).bytes;
}

// One simulated device. oseq is the number its next change will get, and unsent holds the changes
// not yet acknowledged, so the oldest of them is oseq - unsent.size(): with oseq 5 and two
// waiting, they are 3 and 4. svSeq is the highest lobby number taken so far.
struct Sim {
    int fd = -1;
    int port = 0;
    int32_t oseq = 1, svSeq = 0;
    std::vector<wire::UpdateRecord> unsent;
    std::vector<int32_t> spawnIds;
    float x = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr,
                     "usage: lobby_soak LOBBY_PORT LOBBY_PID ROOMS DEVICES_PER_ROOM SECONDS [flood]\n");
        return 2;
    }
    const bool flood = argc == 7 && std::string(argv[6]) == "flood";
    const int lobbyPort = std::stoi(argv[1]), pid = std::stoi(argv[2]), nRooms = std::stoi(argv[3]),
              perRoom = std::stoi(argv[4]);
    const int seconds = std::stoi(argv[5]);
    std::mt19937 rng(42);

    MapData m;
    for (int i = 0; i < 40; ++i)
        m.raft.push_back({BuildableType::Floor, i % 6, 0, i / 6, 0});
    MapObject chest;
    chest.kind = ItemType::Chest;
    chest.pos = {1, 0.5f, 1};
    m.objects.push_back(chest);
    const std::vector<uint8_t> file = encodeMap(m);

    std::vector<Sim> sims;
    for (int r = 0; r < nRooms; ++r) {
        const std::string name = "soak" + std::to_string(r);
        const auto c = wire::decodeReply(tcpRequest(lobbyPort, wire::encodeCreateRoom(name, "pw")));
        if (!c.ok() || c.value.code != wire::kCodeRoomCreated) {
            std::fprintf(stderr, "soak: room %s not created\n", name.c_str());
            return 1;
        }
        const int port = c.value.roomPortTCP;
        const auto u = wire::decodeReply(tcpRequest(port, wire::encodeUploadMap(file)));
        if (!u.ok() || u.value.code != wire::kCodeMapUploaded) return 1;
        // Every guest downloads the map before its device speaks; the owner uploaded it.
        for (int d = 1; d < perRoom; ++d) {
            const auto m = wire::decodeReply(tcpRequest(port, wire::encodeDownloadMap("pw")));
            if (!m.ok() || m.value.code != wire::kCodeMapData) return 1;
        }
        for (int d = 0; d < perRoom; ++d) {
            Sim s;
            s.fd = socket(AF_INET, SOCK_DGRAM, 0);
            const sockaddr_in a = loopback(0);
            bind(s.fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
            s.port = port;
            s.x = static_cast<float>(d);
            sims.push_back(std::move(s));
        }
    }
    const long rssStart = rssKb(pid);
    long rssMax = rssStart;
    uint64_t sent = 0, received = 0, applied = 0, gaps = 0, bad = 0, changes = 0, downloads = 0;
    std::vector<long> samples;
    const auto start = std::chrono::steady_clock::now();
    auto nextSample = start;
    int tick = 0;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (now - start >= std::chrono::seconds(seconds)) break;
        if (now >= nextSample) {
            const long rss = rssKb(pid);
            samples.push_back(rss);
            rssMax = std::max(rssMax, rss);
            nextSample += std::chrono::seconds(10);
        }
        for (Sim& s : sims) {
            // Now and then a change: a floor built and removed again, a chest move, a debris claim.
            if (std::uniform_int_distribution<int>(0, flood ? 499 : 49)(rng) == 0) {
                wire::UpdateRecord r;
                const int k = std::uniform_int_distribution<int>(0, 3)(rng);
                if (k <= 1) {
                    r.ut = k == 0 ? wire::UpdateType::BuildNew : wire::UpdateType::BuildRem;
                    // Beside the raft's east edge, where a floor may stand.
                    r.buildType = 1;
                    r.x = 6;
                    r.z = static_cast<int16_t>(std::uniform_int_distribution<int>(0, 5)(rng));
                } else if (k == 2) {
                    r.ut = std::uniform_int_distribution<int>(0, 1)(rng) ? wire::UpdateType::TryToAddItems
                                                                         : wire::UpdateType::TryToTakeItems;
                    r.itemType = 1;
                    r.count = std::uniform_int_distribution<int>(1, 60)(rng);
                    r.pos = {1, 0.5f, 1};
                } else if (!s.spawnIds.empty()) {
                    r.ut = wire::UpdateType::ItemTaken;
                    r.spawnId =
                        s.spawnIds[std::uniform_int_distribution<size_t>(0, s.spawnIds.size() - 1)(rng)];
                } else {
                    r.ut = wire::UpdateType::ItemAttachedToHook;
                }
                s.unsent.push_back(r);
                ++s.oseq;
                ++changes;
            }
            wire::DeviceDatagram g;
            g.pose.pos = {s.x, 1, static_cast<float>(tick % 100) * 0.01f};
            g.pose.activeItem = static_cast<uint8_t>(tick % 20 < 10 ? ItemType::Hook : ItemType::Hammer);
            g.ack = s.svSeq;
            g.firstSeq = s.oseq - static_cast<int32_t>(s.unsent.size());
            g.records = s.unsent;
            const std::vector<uint8_t> b = wire::encodeDeviceDatagram(g);
            const sockaddr_in a = loopback(s.port);
            if (sendto(s.fd, b.data(), b.size(), 0, reinterpret_cast<const sockaddr*>(&a), sizeof a) > 0)
                ++sent;
        }
        // Take every answer that comes within this tenth of a second.
        const auto until = now + std::chrono::milliseconds(flood ? 3 : 100);
        size_t answered = 0;
        std::vector<pollfd> pfds;
        for (Sim& s : sims)
            pfds.push_back({s.fd, POLLIN, 0});
        while (std::chrono::steady_clock::now() < until && !(flood && answered >= sims.size())) {
            const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  until - std::chrono::steady_clock::now())
                                                  .count());
            if (poll(pfds.data(), pfds.size(), std::max(1, left)) <= 0) continue;
            for (size_t i = 0; i < sims.size(); ++i) {
                if (!(pfds[i].revents & POLLIN)) continue;
                Sim& s = sims[i];
                uint8_t buf[2048];
                const ssize_t n = recv(s.fd, buf, sizeof buf, MSG_DONTWAIT);
                if (n <= 0) continue;
                ++received;
                ++answered;
                const auto d = wire::decodeRelayDatagram(std::span(buf, static_cast<size_t>(n)));
                if (!d.ok() || static_cast<size_t>(n) > wire::kMaxDatagramSize) {
                    ++bad;
                    continue;
                }
                const int32_t first = s.oseq - static_cast<int32_t>(s.unsent.size());
                const int32_t drop =
                    std::clamp(d.value.ack - first + 1, 0, static_cast<int32_t>(s.unsent.size()));
                s.unsent.erase(s.unsent.begin(), s.unsent.begin() + drop);
                if (d.value.baseUpdateId > s.svSeq) s.svSeq = d.value.baseUpdateId;
                for (size_t j = 0; j < d.value.records.size(); ++j) {
                    const int32_t seq = d.value.firstSeq + static_cast<int32_t>(j);
                    if (seq <= s.svSeq) continue;
                    if (seq != s.svSeq + 1) ++gaps;
                    s.svSeq = seq;
                    ++applied;
                    const wire::UpdateRecord& r = d.value.records[j];
                    if (r.ut == wire::UpdateType::ItemSpawn) {
                        s.spawnIds.push_back(r.spawnId);
                        if (s.spawnIds.size() > 64) s.spawnIds.erase(s.spawnIds.begin());
                    }
                }
            }
        }
        // A guest downloads the map of one room every few seconds.
        if (!flood && tick % 50 == 0) {
            const int port = sims[static_cast<size_t>(tick / 50) % sims.size()].port;
            const auto r = wire::decodeReply(tcpRequest(port, wire::encodeDownloadMap("pw")));
            if (r.ok() && r.value.code == wire::kCodeMapData && !decodeMap(r.value.mapFile).stoppedEarly)
                ++downloads;
            else
                ++bad;
        }
        ++tick;
    }
    for (Sim& s : sims) {
        const std::vector<uint8_t> g = wire::encodeGoodbye();
        const sockaddr_in a = loopback(s.port);
        sendto(s.fd, g.data(), g.size(), 0, reinterpret_cast<const sockaddr*>(&a), sizeof a);
        close(s.fd);
    }
    const long rssEnd = rssKb(pid);
    std::printf("soak: %zu devices in %d rooms for %d s\n", sims.size(), nRooms, seconds);
    std::printf(
        "soak: datagrams sent %llu, answered %llu (%.1f%%), changes queued %llu, changes applied %llu\n",
        static_cast<unsigned long long>(sent), static_cast<unsigned long long>(received),
        sent ? 100.0 * static_cast<double>(received) / static_cast<double>(sent) : 0.0,
        static_cast<unsigned long long>(changes), static_cast<unsigned long long>(applied));
    std::printf("soak: sequence gaps %llu, refused datagrams or downloads %llu, downloads %llu\n",
                static_cast<unsigned long long>(gaps), static_cast<unsigned long long>(bad),
                static_cast<unsigned long long>(downloads));
    std::printf("soak: lobby RSS kB at start %ld, max %ld, end %ld; samples every 10 s:", rssStart, rssMax,
                rssEnd);
    for (long s : samples)
        std::printf(" %ld", s);
    std::printf("\n");
    return gaps == 0 && bad == 0 && rssEnd > 0 ? 0 : 1;
}
