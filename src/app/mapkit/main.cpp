// driftwood-mapkit: map files for people and for the build. Prints a map as JSON and scrambles or
// unscrambles the built-in map assets.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/mapkit/MapJson.h"
#include "content/MapAssetContent.h"
#include "content/MapContent.h"
#include "engine/LocalFiles.h"
#include "engine/Paths.h"
#include "formats/map/MapCodec.h"
#include "formats/map/Scramble.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitIncomplete = 1;
// Also returned when a file cannot be read or written, which leaves 1 for maps whose content fails
// a check.
constexpr int kExitUsage = 2;

const char* kUsage =
    "usage: driftwood-mapkit show FILE [--compact] [--scrambled] [--key HEX]\n"
    "       driftwood-mapkit scramble IN OUT [--key HEX]\n"
    "       driftwood-mapkit unscramble IN OUT [--key HEX]\n"
    "       driftwood-mapkit build-maps DIR [--key HEX]\n"
    "\n"
    "show        prints the map file as JSON; exit status 1 when the file is damaged: reading\n"
    "            stopped early (the JSON then holds what was read and where reading stopped),\n"
    "            its checksum does not match, or it holds values the game cannot produce\n"
    "            --compact: on one line; --scrambled: FILE is a scrambled built-in map asset\n"
    "scramble    writes IN scrambled with the built-in map key to OUT\n"
    "unscramble  writes IN unscrambled to OUT\n"
    "build-maps  writes the built-in maps, scrambled, into DIR (made if missing)\n"
    "--key HEX   the 9-byte key as 18 hexadecimal digits instead of the built-in one\n";

// Returns the exit status so that a caller can report and leave in one statement. The text goes to
// stderr, which keeps stdout free for JSON; an empty reason prints the usage text alone.
int usage(const std::string& why) {
    if (!why.empty()) std::fprintf(stderr, "driftwood-mapkit: %s\n", why.c_str());
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

// The first positional entry is the command and the rest are its paths, which is why the commands
// below compare the size with one more than the number of paths they take.
struct Args {
    std::vector<std::string> positional;
    MapAssetKey key = kDefaultMapAssetKey;
    bool scrambledInput = false;
    bool compact = false;
};

// Options may stand anywhere between the positional arguments. On failure the result is empty and
// error holds the reason; when --key is repeated, the last one counts.
std::optional<Args> parseArgs(int argc, char** argv, std::string& error) {
    Args a;
    bool keyValid = true;
    a.key = builtInMapAssetKey(&keyValid);
    // This test runs before any option is read, so a malformed value ends the run even when --key
    // is given too.
    if (!keyValid) {
        error = std::string(kMapAssetKeyVariable) + " wants 18 hexadecimal digits";
        return std::nullopt;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string s = argv[i];
        if (s == "--key") {
            // Checked before the index moves on, so argv is not read past its last argument.
            if (i + 1 >= argc) {
                error = "--key needs a value";
                return std::nullopt;
            }
            // The increment consumes the value, which would otherwise come round again as a
            // positional argument.
            auto k = parseMapAssetKey(argv[++i]);
            if (!k) {
                error = "--key wants 18 hexadecimal digits";
                return std::nullopt;
            }
            a.key = *k;
        } else if (s == "--help" || s == "-h") {
            // Put in front so that it becomes the command whatever else was typed: "show a.map
            // --help" yields help, show, a.map.
            a.positional.insert(a.positional.begin(), "help");
        } else if (s == "--compact") {
            a.compact = true;
        } else if (s == "--scrambled") {
            a.scrambledInput = true;
        } else if (s.size() > 1 && s[0] == '-') {
            // A lone "-" does not get here; it counts as a positional argument.
            error = "unknown option " + s;
            return std::nullopt;
        } else {
            a.positional.push_back(s);
        }
    }
    return a;
}

// Reports a failure itself, so callers only have to choose the exit status. The size limit keeps a
// wrongly chosen huge file from being loaded.
std::optional<std::vector<uint8_t>> readFile(const std::string& path) {
    std::string why;
    auto bytes = localfiles::readLimited(path, mapfile::kMaxMapFileBytes, why);
    if (!bytes) std::fprintf(stderr, "driftwood-mapkit: cannot read %s: %s\n", path.c_str(), why.c_str());
    return bytes;
}

// The JSON is printed before the verdict, so a damaged file still shows what could be read. The
// verdict goes to stderr and the exit status, leaving stdout parseable.
int show(const Args& a) {
    if (a.positional.size() != 2) return usage("show takes one file");
    const std::string& path = a.positional[1];
    auto bytes = readFile(path);
    if (!bytes) return kExitUsage;
    // Has to happen before the check, which reads plain map bytes.
    if (a.scrambledInput) scrambleInPlace(*bytes, a.key);
    const MapFileCheck check = checkMapFile(*bytes);
    const MapReadResult& r = check.read;
    const std::string out = mapReadToJson(r, bytes->size()).dump(a.compact ? -1 : 2) + "\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    // Tested ahead of the general damage check so that the message carries the reader's own error.
    if (r.stoppedEarly) {
        std::fprintf(stderr, "driftwood-mapkit: %s: reading stopped early (%s)\n", path.c_str(),
                     r.error.c_str());
        return kExitIncomplete;
    }
    if (check.damaged()) {
        std::fprintf(stderr, "driftwood-mapkit: %s: damaged (%s)\n", path.c_str(), check.damage.c_str());
        return kExitIncomplete;
    }
    return kExitOk;
}

// Scrambling and unscrambling are the same operation; the direction only decides which side is
// expected to read as a map, for the warning that catches a wrong key or a swapped command.
int convert(const Args& a, bool toScrambled) {
    const char* cmd = toScrambled ? "scramble" : "unscramble";
    if (a.positional.size() != 3) return usage(std::string(cmd) + " takes an input and an output file");
    auto bytes = readFile(a.positional[1]);
    if (!bytes) return kExitUsage;
    // Whatever the direction, plain is the side that should read as a map, so the test below needs
    // no second case.
    const std::vector<uint8_t> plain = toScrambled ? *bytes : scrambled(*bytes, a.key);
    // This only warns: the output is still written and the exit status does not change.
    if (decodeMap(plain).stoppedEarly)
        std::fprintf(stderr, "driftwood-mapkit: warning: %s does not read as a map file%s\n",
                     toScrambled ? "the input" : "the unscrambled result",
                     toScrambled ? "" : " (wrong key?)");
    // When unscrambling, the key has already been applied to make plain; applying it again would
    // bring the scrambled bytes back.
    const std::vector<uint8_t> out = toScrambled ? scrambled(plain, a.key) : plain;
    std::string error;
    const std::string_view view(reinterpret_cast<const char*>(out.data()), out.size());
    if (!files::writeAtomic(a.positional[2], view, &error)) {
        std::fprintf(stderr, "driftwood-mapkit: cannot write %s: %s\n", a.positional[2].c_str(),
                     error.c_str());
        return kExitUsage;
    }
    return kExitOk;
}

// The built-in maps come from their designs in content; each is checked to read back whole
// before it is scrambled, so a design the reader would cut short never ships.
int buildMaps(const Args& a) {
    if (a.positional.size() != 2) return usage("build-maps takes an output folder");
    const std::string dir = a.positional[1];
    if (!files::ensureDir(dir)) {
        std::fprintf(stderr, "driftwood-mapkit: cannot make %s\n", dir.c_str());
        return kExitUsage;
    }
    // Stops at the first failure. Maps written in earlier rounds stay in the folder.
    for (const BuiltInMap& m : builtInMaps()) {
        std::vector<size_t> skipped;
        const std::vector<uint8_t> plain = encodeMapFile(m.design, &skipped);
        const MapFileCheck check = checkMapFile(plain);
        const MapReadResult& back = check.read;
        // Each condition catches a different loss: parts the encoder skipped, damage found on
        // reading, a missing checksum, and raft elements or objects that come back different from
        // the design.
        if (!skipped.empty() || check.damaged() || !check.hasChecksum || back.map.raft != m.design.raft ||
            back.map.objects != m.design.objects) {
            std::fprintf(stderr, "driftwood-mapkit: the design of %s does not read back whole\n",
                         m.assetName.c_str());
            return kExitIncomplete;
        }
        const std::vector<uint8_t> out = scrambled(plain, a.key);
        std::string error;
        const std::string path = dir + "/" + m.assetName;
        if (!files::writeAtomic(path, {reinterpret_cast<const char*>(out.data()), out.size()}, &error)) {
            std::fprintf(stderr, "driftwood-mapkit: cannot write %s: %s\n", path.c_str(), error.c_str());
            return kExitUsage;
        }
    }
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    auto args = parseArgs(argc, argv, error);
    if (!args) return usage(error);
    if (args->positional.empty()) return usage("");
    const std::string& cmd = args->positional[0];
    // Help that was asked for is a success and goes to stdout, unlike the same text after a
    // mistake.
    if (cmd == "help") {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    if (cmd == "show") return show(*args);
    if (cmd == "scramble") return convert(*args, true);
    if (cmd == "unscramble") return convert(*args, false);
    if (cmd == "build-maps") return buildMaps(*args);
    return usage("unknown command " + cmd);
}
