// driftwood-mapkit: map files for people and for the build. Prints a map as JSON and scrambles or
// unscrambles the built-in map assets.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/mapkit/MapJson.h"
#include "content/MapAssetContent.h"
#include "content/MapContent.h"
#include "engine/CommandLine.h"
#include "engine/LaunchOptions.h"
#include "engine/LocalFiles.h"
#include "engine/Paths.h"
#include "formats/map/MapCodec.h"
#include "formats/map/Scramble.h"

namespace {

// The exit statuses scripts can rely on: 1 means a map was handled but is cut short, damaged or
// does not read back whole, while 2 covers bad arguments as well as files that cannot be read or
// written.
constexpr int kExitOk = 0;
constexpr int kExitIncomplete = 1;
constexpr int kExitUsage = 2;

// Prints the message and hands back the status, so a caller can report and leave in one return
// statement.
int usage(const std::string& why) {
    std::fputs(cmdline::errorText("driftwood-mapkit", why).c_str(), stderr);
    return kExitUsage;
}

// The option parser writes straight into these fields through references, so the object must
// outlive the parse. The commands share the two paths: build-maps puts its folder in out.
struct Args {
    std::string in, out;  // the command's files
    MapAssetKey key = kDefaultMapAssetKey;
    bool scrambledInput = false;
    bool compact = false;
};

// Reports a failure itself, so callers only turn an empty result into an exit status. Files over
// kMaxMapFileBytes are not loaded.
std::optional<std::vector<uint8_t>> readFile(const std::string& path) {
    std::string why;
    auto bytes = localfiles::readLimited(path, mapfile::kMaxMapFileBytes, why);
    if (!bytes) std::fprintf(stderr, "driftwood-mapkit: cannot read %s: %s\n", path.c_str(), why.c_str());
    return bytes;
}

// The JSON goes to stdout before any verdict, so a damaged map still prints what was read.
// Messages go to stderr and leave the JSON clean for a pipe.
int show(const Args& a) {
    const std::string& path = a.in;
    auto bytes = readFile(path);
    if (!bytes) return kExitUsage;
    if (a.scrambledInput) scrambleInPlace(*bytes, a.key);
    const MapFileCheck check = checkMapFile(*bytes);
    const MapReadResult& r = check.read;
    const std::string out = mapReadToJson(r, bytes->size()).dump(a.compact ? -1 : 2) + "\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    // Tested before damage, so a file with both troubles gets only the message about stopping
    // early; the status is 1 either way.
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
    auto bytes = readFile(a.in);
    if (!bytes) return kExitUsage;
    // Holds the side that should read as a map: the input when scrambling, the result when
    // unscrambling. Running scrambled() again with the same key undoes it.
    const std::vector<uint8_t> plain = toScrambled ? *bytes : scrambled(*bytes, a.key);
    // Only a warning: the output is still written and the status can still be 0.
    if (decodeMap(plain).stoppedEarly)
        std::fprintf(stderr, "driftwood-mapkit: warning: %s does not read as a map file%s\n",
                     toScrambled ? "the input" : "the unscrambled result",
                     toScrambled ? "" : " (wrong key?)");
    // Each direction applies the key exactly once, here for scramble and above for unscramble.
    const std::vector<uint8_t> out = toScrambled ? scrambled(plain, a.key) : plain;
    std::string error;
    // Borrows the bytes of out, which must stay alive and unchanged until the write is done.
    const std::string_view view(reinterpret_cast<const char*>(out.data()), out.size());
    if (!files::writeAtomic(a.out, view, &error)) {
        std::fprintf(stderr, "driftwood-mapkit: cannot write %s: %s\n", a.out.c_str(), error.c_str());
        return kExitUsage;
    }
    return kExitOk;
}

// The built-in maps come from their designs in content; each is checked to read back whole
// before it is scrambled, so a design the reader would cut short never ships.
int buildMaps(const Args& a) {
    const std::string dir = a.out;
    if (!files::ensureDir(dir)) {
        std::fprintf(stderr, "driftwood-mapkit: cannot make %s\n", dir.c_str());
        return kExitUsage;
    }
    // The first failure ends the run; maps written in earlier rounds stay in the folder.
    for (const BuiltInMap& m : builtInMaps()) {
        std::vector<size_t> skipped;
        const std::vector<uint8_t> plain = encodeMapFile(m.design, &skipped);
        const MapFileCheck check = checkMapFile(plain);
        const MapReadResult& back = check.read;
        // A clean read is not enough: nothing may be skipped, a checksum must be present, and raft
        // and objects must equal the design, which catches content lost without an error.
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

// Settles the default key, declares the commands, parses, then runs the one chosen command. The
// order matters because --key overwrites the default while parsing.
int main(int argc, char** argv) {
    Args a;
    bool keyValid = true;
    // A malformed built-in key ends the run here, before the command line is looked at, so passing
    // --key does not get past it.
    a.key = builtInMapAssetKey(&keyValid);
    if (!keyValid) return usage(std::string(kMapAssetKeyVariable) + " needs 18 hexadecimal digits");

    CLI::App app(
        "Map files for people and for the build: prints a map as JSON, scrambles and\n"
        "unscrambles the built-in map assets, builds the built-in maps.",
        "driftwood-mapkit");
    cmdline::setUp(app, std::string("driftwood-mapkit ") + gameVersion());
    app.require_subcommand(1);
    app.add_option_function<std::string>(
           "--key",
           [&a](const std::string& v) {
               // Runs during the parse. Nine bytes at two digits each make the 18 digits; a bad
               // value is thrown as CLI11's own error type and a.key keeps its default.
               auto k = parseMapAssetKey(v);
               if (!k) throw CLI::ValidationError("--key", "needs 18 hexadecimal digits");
               a.key = *k;
           },
           "the 9-byte key as 18 hexadecimal digits instead\nof the built-in one")
        ->type_name("HEX");
    auto command = [&](const char* name, const char* help) {
        CLI::App* sub = app.add_subcommand(name, help);
        sub->fallthrough();  // --key may stand before or after the command
        return sub;
    };
    CLI::App* show = command("show",
                             "print the map file as JSON; exit status 1 when\nthe file is damaged: reading "
                             "stopped early (the\nJSON then holds what was read and where reading\nstopped), "
                             "its checksum does not match, or it\nholds values the game cannot produce");
    show->add_option("FILE", a.in, "the map file")->required()->type_name("");
    show->add_flag("--compact", a.compact, "on one line");
    show->add_flag("--scrambled", a.scrambledInput, "FILE is a scrambled built-in map asset");
    CLI::App* scramble = command("scramble", "write IN scrambled with the built-in map key to OUT");
    CLI::App* unscramble = command("unscramble", "write IN unscrambled to OUT");
    // Both commands bind the same two fields, which cannot clash because require_subcommand(1)
    // lets only one command through.
    for (CLI::App* sub : {scramble, unscramble}) {
        sub->add_option("IN", a.in, "the file to read")->required()->type_name("");
        sub->add_option("OUT", a.out, "the file to write")->required()->type_name("");
    }
    CLI::App* build =
        command("build-maps", "write the built-in maps, scrambled, into DIR\n(made if missing)");
    build->add_option("DIR", a.out, "the folder")->required()->type_name("");
    // A value means the run ends here with that status; an empty result means a command was parsed
    // and can run.
    if (const auto rc = cmdline::parse(app, argc, argv)) return *rc;

    // The leading :: is needed because the local pointer show hides the function of that name.
    if (show->parsed()) return ::show(a);
    if (scramble->parsed() || unscramble->parsed()) return convert(a, scramble->parsed());
    // Only build-maps can be left at this point, since exactly one command is required.
    return buildMaps(a);
}
