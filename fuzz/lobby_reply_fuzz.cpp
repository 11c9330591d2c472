// libFuzzer target for the lobby replies a game reads, whole and through the fragment
// reassembly: any bytes decode without a crash, a read past their end or a large allocation.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "formats/wire/LobbyMessages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> in(data, size);
    const auto d = wire::decodeReply(in);
    if (d.ok() && d.value.code == wire::kCodeRoomList) {
        // Names go out as ASCII; a list of plain names comes back as it was.
        bool ascii = true;
        for (const auto& r : d.value.rooms)
            for (char c : r.name)
                ascii = ascii && static_cast<uint8_t>(c) < 0x80;
        const auto again = wire::decodeReply(wire::encodeRoomList(d.value.rooms));
        if (!again.ok() || (ascii && again.value.rooms != d.value.rooms)) std::abort();
    }
    // The same bytes in fragments cut where the first byte says.
    wire::ReplyAssembler a;
    const size_t cut = size ? data[0] % (size + 1) : 0;
    a.feed(in.first(cut));
    const auto st = a.feed(in.subspan(cut));
    if (st == wire::ReplyAssembler::Ready && a.bytes().size() != static_cast<size_t>(a.packetLen()))
        std::abort();
    return 0;
}
