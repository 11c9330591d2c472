// The lobby's relay: datagrams a room takes per second on one core, with 8 devices per room over
// many rooms, and the memory one room takes.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <vector>

#include "formats/map/MapCodec.h"
#include "formats/wire/Datagrams.h"
#include "lobby/Room.h"

namespace {

// A raft a few hours into a game: 60 elements, a few devices and a chest.
std::vector<uint8_t> typicalMap() {
    MapData m;
    for (int i = 0; i < 60; ++i)
        m.raft.push_back({BuildableType::Floor, i % 8, 0, i / 8, 0});
    const ItemType kinds[] = {ItemType::Chest,   ItemType::WaterPurifier, ItemType::Cooker,
                              ItemType::SeedPot, ItemType::PalmBox,       ItemType::Bed};
    float x = 0;
    for (ItemType k : kinds) {
        MapObject o;
        o.kind = k;
        o.pos = {x += 1, 0.5f, 2};
        if (k == ItemType::Chest) o.chest = {{ItemType::Plank, 100}, {ItemType::Rope, 20}};
        m.objects.push_back(o);
    }
    return encodeMap(m);
}

struct SimRoom {
    std::unique_ptr<lobby::Room> room;
    std::vector<uint8_t> pose[wire::kMaxSlots];  // each device's plain datagram
    int32_t oseq[wire::kMaxSlots] = {};
};

constexpr int kDevices = 8;
// A device that holds a plank sends 33 bytes; its acknowledgement is at byte 21.
constexpr size_t kAckAt = 21;

std::vector<SimRoom> makeRooms(int n, const std::vector<uint8_t>& file) {
    std::vector<SimRoom> rooms(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r) {
        SimRoom& s = rooms[static_cast<size_t>(r)];
        s.room = std::make_unique<lobby::Room>("room" + std::to_string(r), 0, 1, lobby::RoomLimits{}, r + 1);
        s.room->upload(file, 1, 1);
        for (int d = 1; d < kDevices; ++d)
            s.room->download(1, 1);
        for (int d = 0; d < kDevices; ++d) {
            wire::DeviceDatagram g;
            g.pose.pos = {static_cast<float>(d), 1, 0};
            g.pose.activeItem = static_cast<uint8_t>(ItemType::Plank);
            g.firstSeq = 1;
            s.pose[d] = wire::encodeDeviceDatagram(g);
            s.oseq[d] = 1;
            s.room->onDatagram({1, static_cast<uint16_t>(1000 + d)}, s.pose[d], 2);
        }
    }
    return rooms;
}

void patchAck(std::vector<uint8_t>& b, int32_t ack) {
    const auto u = static_cast<uint32_t>(ack);
    for (int i = 0; i < 4; ++i)
        b[kAckAt + i] = static_cast<uint8_t>(u >> (8 * i));
}

// Every device of every room sends ten datagrams a second, one in ten of device 0's carrying a
// change; the rooms tick ten times a second. Items = datagrams taken and answered.
void BM_RelayDatagrams(benchmark::State& state) {
    const int nRooms = static_cast<int>(state.range(0));
    std::vector<SimRoom> rooms = makeRooms(nRooms, typicalMap());
    int64_t now = 10;
    int64_t round = 0;
    size_t bytesOut = 0;
    for (auto _ : state) {
        for (SimRoom& s : rooms) {
            const int32_t ack = s.room->lastSeq();
            for (int d = 0; d < kDevices; ++d) {
                const lobby::PeerAddr from{1, static_cast<uint16_t>(1000 + d)};
                std::vector<uint8_t> reply;
                if (d == 0 && round % 10 == 0) {
                    wire::DeviceDatagram g;
                    g.pose.activeItem = static_cast<uint8_t>(ItemType::Plank);
                    g.ack = ack;
                    g.firstSeq = s.oseq[0]++;
                    // A floor built beside the raft's east edge, and taken away again the next time.
                    wire::UpdateRecord b;
                    b.ut = (round / 10) % 2 == 0 ? wire::UpdateType::BuildNew : wire::UpdateType::BuildRem;
                    b.buildType = 1;
                    b.x = 8;
                    b.z = static_cast<int16_t>((round / 20) % 7);
                    g.records.push_back(b);
                    reply = s.room->onDatagram(from, wire::encodeDeviceDatagram(g), now);
                } else {
                    patchAck(s.pose[d], ack);
                    reply = s.room->onDatagram(from, s.pose[d], now);
                }
                bytesOut += reply.size();
                benchmark::DoNotOptimize(reply.data());
            }
            s.room->tick(now);
        }
        now += 100;
        ++round;
    }
    state.SetItemsProcessed(state.iterations() * nRooms * kDevices);
    state.counters["reply_bytes"] = benchmark::Counter(
        static_cast<double>(bytesOut) / static_cast<double>(state.iterations() * nRooms * kDevices));
}
BENCHMARK(BM_RelayDatagrams)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond);

// Bytes of heap one open room takes: its map, its world, 8 devices and the change log they keep.
void BM_RoomMemory(benchmark::State& state) {
    const std::vector<uint8_t> file = typicalMap();
    double perRoom = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        std::vector<SimRoom> rooms = makeRooms(static_cast<int>(state.range(0)), file);
        perRoom = static_cast<double>(mallinfo2().uordblks - before) / static_cast<double>(rooms.size());
        benchmark::DoNotOptimize(rooms.data());
    }
    state.counters["bytes_per_room"] = perRoom;
}
BENCHMARK(BM_RoomMemory)->Arg(256)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
