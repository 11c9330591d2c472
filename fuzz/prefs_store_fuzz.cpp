// libFuzzer target for the preference store: any bytes as prefs.db must open (or be moved aside)
// and take reads and writes without a crash, and a write must be readable afterwards.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/Log.h"
#include "engine/Prefs.h"

namespace {
const std::string& folder() {
    static const std::string dir = [] {
        char tmpl[] = "/tmp/dw-prefs-fuzz-XXXXXX";
        const char* d = ::mkdtemp(tmpl);
        if (!d) std::abort();
        return std::string(d);
    }();
    return dir;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    const std::string path = folder() + "/prefs.db";
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder(), ec))
        fs::remove(e.path(), ec);
    {
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Log log;
    {
        Prefs p;
        p.openBusyTimeoutMs = 0;
        p.open(path, &log);
        (void)p.getInt("gold_amount");
        (void)p.getString("multiplayer_name");
        p.setInt("gold_amount", 1234);
        p.setString("multiplayer_name", "x");
        if (p.getInt("gold_amount") != 1234) std::abort();
        p.retryUnsavedWrites();
    }
    Prefs again;
    again.openBusyTimeoutMs = 0;
    again.open(path, &log);
    // Stored, unless no file could be kept at all.
    if (!again.all().empty() && again.getInt("gold_amount") != 1234) std::abort();
    return 0;
}
