// libFuzzer target for a room's relay as the server runs it: datagrams of any bytes from a few
// addresses, between ticks, never crash it, what it sends back stays within a datagram and
// decodes, and the room's copy of the world is always a map that passes the map check.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "formats/map/MapCodec.h"
#include "formats/wire/Datagrams.h"
#include "lobby/Room.h"

namespace {
std::vector<uint8_t> mapFile() {
    MapData m;
    m.raft.push_back({BuildableType::Floor, 0, 0, 0, 0});
    MapObject chest;
    chest.kind = ItemType::Chest;
    chest.pos = {1, 0.5f, 1};
    m.objects.push_back(chest);
    MapObject cooker;
    cooker.kind = ItemType::Cooker;
    cooker.pos = {2, 0.5f, 2};
    m.objects.push_back(cooker);
    return encodeMap(m);
}
}  // namespace

// Input: a run of (u8 sender, u8 length, length bytes); sender's low bits pick one of four
// addresses, its top bit a tick of a few seconds first.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> file = mapFile();
    lobby::Room room("fuzz", 0, 1, {}, 1);
    int64_t now = 1;
    if (!room.upload(file, 1, now)) std::abort();
    // Three guests have downloaded the map: four addresses may take slots.
    for (int k = 0; k < 3; ++k)
        room.download(1, now);
    size_t i = 0;
    while (i + 2 <= size) {
        const uint8_t who = data[i];
        const size_t len = std::min<size_t>(data[i + 1], size - i - 2);
        i += 2;
        if (who & 0x80) {
            now += 3000;
            room.tick(now);
        }
        const lobby::PeerAddr from{1, static_cast<uint16_t>(1000 + (who & 3))};
        const std::vector<uint8_t> reply = room.onDatagram(from, std::span(data + i, len), now);
        i += len;
        if (reply.size() > wire::kMaxDatagramSize) std::abort();
        if (!reply.empty() && !wire::decodeRelayDatagram(reply).ok()) std::abort();
        now += 10;
    }
    room.tick(now + 100);
    if (checkMapFile(room.world().mapFileNow()).damaged()) std::abort();
    return 0;
}
