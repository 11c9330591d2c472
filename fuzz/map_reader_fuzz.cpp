// libFuzzer target for the map file reader: any bytes at all must read without a crash, an
// out-of-bounds access or a large allocation, and what was read must write back consistently.
// The damage check and the bounding of outside values run over the same bytes: a local file the
// game writes (with its checksum trailer) is never taken for damaged, and whatever a room sends is
// bounded into a map the check accepts.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "formats/map/MapCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    const MapReadResult r = decodeMap(input);
    if (r.bytesRead > size) std::abort();
    if (r.stoppedEarly == r.error.empty()) std::abort();

    const std::vector<uint8_t> written = encodeMap(r.map);
    // A file read whole, with nothing in it the writer leaves out, is written back byte for byte.
    if (!r.stoppedEarly && !r.floatingDamaged && r.unplaceableObjects.empty()) {
        if (written.size() != size || !std::equal(written.begin(), written.end(), data)) std::abort();
    }
    // Whatever was read, even from a damaged file, makes a file that reads whole and stays the same.
    const MapReadResult again = decodeMap(written);
    if (again.stoppedEarly || again.floatingDamaged || !again.unplaceableObjects.empty()) std::abort();
    if (encodeMap(again.map) != written) std::abort();

    // Handing the map out with floating items keeps the map proper and reads whole.
    if (!r.stoppedEarly) {
        if (r.objectsEnd > r.bytesRead) std::abort();
        const auto withItems =
            withFloatingItems(input, r.map.floating.value_or(std::vector<MapFloatingItem>{}));
        if (!withItems || !std::equal(data, data + r.objectsEnd, withItems->begin())) std::abort();
        const MapReadResult served = decodeMap(*withItems);
        if (served.stoppedEarly || served.floatingDamaged) std::abort();
    }

    // The damage check never throws, and a file it passes holds no implausible value.
    const MapFileCheck check = checkMapFile(input);
    if (!check.damaged() && !findImplausibleValue(check.read.map).empty()) std::abort();
    if (!check.damaged() && check.read.stoppedEarly) std::abort();
    // Bounded, any map is one the check accepts once written as a local file.
    MapData bounded = r.map;
    boundMapValues(bounded);
    // (Objects of no placeable kind stay: the game stops loading at them; the writer leaves them out.)
    std::erase_if(bounded.objects, [](const MapObject& o) { return !mapfile::isPlaceableKind(o.kind); });
    if (!findImplausibleValue(bounded).empty()) std::abort();
    const std::vector<uint8_t> local = encodeMapFile(bounded);
    const MapFileCheck localCheck = checkMapFile(local);
    if (localCheck.damaged() || !localCheck.hasChecksum) std::abort();
    // Bounding is idempotent.
    MapData twice = bounded;
    if (boundMapValues(twice)) std::abort();
    return 0;
}
