// libFuzzer target for the map file reader: any bytes at all must read without a crash, an
// out-of-bounds access or a large allocation, and what was read must write back consistently.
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
    return 0;
}
