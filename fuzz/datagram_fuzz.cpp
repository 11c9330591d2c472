// libFuzzer target for both datagram decoders: any bytes decode without a crash or a read past
// their end, and a datagram that decodes encodes back to the very same bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "formats/wire/Datagrams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> in(data, size);
    const auto dev = wire::decodeDeviceDatagram(in);
    if (dev.ok()) {
        const std::vector<uint8_t> again = wire::encodeDeviceDatagram(dev.value);
        if (!std::equal(again.begin(), again.end(), in.begin(), in.end())) std::abort();
    }
    const auto rel = wire::decodeRelayDatagram(in);
    if (rel.ok()) {
        wire::RelayDatagram r = rel.value;
        const std::vector<uint8_t> again = wire::encodeRelayDatagram(r);
        if (!std::equal(again.begin(), again.end(), in.begin(), in.end())) std::abort();
    }
    wire::isGoodbye(in);
    return 0;
}
