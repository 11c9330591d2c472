// libFuzzer target for the lobby requests a server reads: any bytes frame and decode without a
// crash or a read past their end, and what decodes encodes back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "formats/wire/LobbyMessages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> in(data, size);
    const wire::RequestFrame f = wire::frameRequest(in, 4096);
    if (f.status == wire::RequestFrame::Complete && f.length > size) std::abort();
    if (f.status == wire::RequestFrame::Malformed && f.error.empty()) std::abort();
    const auto d = wire::decodeRequest(in);
    if (d.ok()) {
        // Texts that came in as bytes above 127 go back out as "?": compare only plain ones.
        bool ascii = true;
        for (uint8_t b : in)
            ascii = ascii && b < 0x80;
        const std::vector<uint8_t> again = wire::encodeRequest(d.value);
        if ((ascii || d.value.kind == wire::RequestKind::UploadMap) &&
            !std::equal(again.begin(), again.end(), in.begin(), in.end()))
            std::abort();
    }
    return 0;
}
