/*
 * Runs the driftwood-mapkit tool as a separate process on map files that the tests encode
 * themselves, and compares its JSON, its output files and its exit status. The fixture writes the
 * input into a temporary folder, starts the tool and reads the results back; show adds the
 * parsing. Expected bytes come from the same codec and scramble functions the tests link, so tool
 * and library must agree. Status 0 means success, 1 a damaged map, and 2 a bad command line, key
 * or missing file.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <limits>

#include "content/MapAssetContent.h"
#include "formats/MapSamples.h"
#include "formats/map/MapCodec.h"
#include "formats/map/Scramble.h"
#include "support/GameFixture.h"

namespace {

// GoogleTest makes a new fixture for each test, so no test sees the files of another.
class MapKit : public ::testing::Test {
protected:
    TempDir dir;

    // The stream closes on return, so the file is complete before the tool opens it. Returning the
    // path lets a call stand directly inside a command line. A name used again replaces the
    // earlier file.
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = dir.file(name);
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // A missing file gives an empty vector, not an error.
    std::vector<uint8_t> read(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
    // Runs the tool; standard output in `out`, standard error in `err`.
    int mapkit(const std::string& args, std::string* out = nullptr, std::string* err = nullptr,
               const std::string& env = "") {
        // Standard error goes to a file so that it cannot mix with the JSON on standard output.
        // The next call overwrites it, so it has to be read here.
        const std::string errFile = dir.file("stderr.txt");
        const int rc = runCommand((env.empty() ? "" : "env " + env + " ") + builtProgram("driftwood-mapkit") +
                                      " " + args + " 2>" + errFile,
                                  out);
        if (err) {
            const auto e = read(errFile);
            err->assign(e.begin(), e.end());
        }
        return rc;
    }
    // A damaged map must still give valid JSON, so the parse is checked whatever status is
    // expected. `extra` is joined straight to the path and needs its own leading space. After a
    // failed parse an empty Json is returned, and the test goes on.
    Json show(const std::string& path, int expectedStatus, const std::string& extra = "") {
        std::string out;
        EXPECT_EQ(mapkit("show " + path + extra, &out), expectedStatus);
        std::string error;
        auto j = Json::parse(out, &error);
        EXPECT_TRUE(j.has_value()) << error << "\n" << out;
        return j ? *j : Json();
    }
};

}  // namespace

TEST_F(MapKit, ShowPrintsTheWholeMapWithEnumerationNames) {
    MapData m = fullWorld();
    // One floating item is set here with a known id, 725, to be found again in the output at the
    // end.
    m.floating = std::vector<MapFloatingItem>{{725, {1, 0, 10}}};
    const Json j = show(write("world.sav", encodeMap(m)), 0);

    EXPECT_EQ(j.at("version").asInt(), 2);
    EXPECT_EQ(j.at("player").at("pos")[2].asNumber(), -7.75);
    EXPECT_EQ(j.at("player").at("drink").at("max").asNumber(), 120);
    EXPECT_EQ(j.at("inventory")[1].at("type").asString(), "Plank");
    EXPECT_EQ(j.at("inventory")[1].at("count").asInt(), 37);
    EXPECT_EQ(j.at("activeItem").asString(), "Axe");
    ASSERT_EQ(j.at("quickbar").size(), 6u);
    EXPECT_EQ(j.at("quickbar")[1].asString(), "Hook");
    EXPECT_EQ(j.at("raft").at("count").asInt(), 10);
    EXPECT_EQ(j.at("raft").at("elements")[3].at("type").asString(), "Floor_Catcher");
    EXPECT_EQ(j.at("raft").at("elements")[3].at("z").asInt(), -4);

    const Json& objs = j.at("objects");
    // The size is asserted before the elements are used, so a short list ends the test instead of
    // being indexed past its end.
    ASSERT_EQ(objs.size(), 10u);
    EXPECT_EQ(objs[0].at("kind").asString(), "WaterPurifier");
    EXPECT_EQ(objs[0].at("state").asString(), "Purifying");
    EXPECT_EQ(objs[0].at("timeLeft").asNumber(), 12.75);
    EXPECT_EQ(objs[1].at("state").asString(), "Ready");
    EXPECT_EQ(objs[1].at("cookingType").asString(), "TenchFish");
    EXPECT_EQ(objs[2].at("slots")[0].at("type").asString(), "Potato");
    EXPECT_EQ(objs[2].at("slots")[1].at("type").asString(), "None");
    EXPECT_EQ(objs[3].at("state").asString(), "Ready");
    EXPECT_EQ(objs[3].at("axeHitsLeftToDestroyTree").asInt(), 3);
    EXPECT_EQ(objs[4].at("kind").asString(), "Chest");
    EXPECT_EQ(objs[4].at("items")[1].at("count").asInt(), 50);
    EXPECT_EQ(objs[4].at("rot")[1].asNumber(), 1);
    EXPECT_EQ(objs[9].at("kind").asString(), "Bed");

    EXPECT_EQ(j.at("floating").at("items")[0].at("id").asInt(), 725);
    EXPECT_TRUE(j.at("read").at("complete").asBool());
}

TEST_F(MapKit, ShowReportsWhereADamagedFileStopped) {
    MapData m = fullWorld();
    // The version has to be set before encoding, because it decides the layout that encodeMap
    // writes.
    m.version = kMapVersion1;
    m.inventory.push_back({static_cast<ItemType>(999), 2});
    m.rotX = std::numeric_limits<float>::quiet_NaN();
    auto bytes = encodeMap(m);
    // Ten bytes off the end cut into the last of the ten objects, so reading stops in "objects"
    // and nine are left to show.
    bytes.resize(bytes.size() - 10);
    const Json j = show(write("cut.sav", bytes), 1);
    EXPECT_FALSE(j.at("read").at("complete").asBool());
    EXPECT_EQ(j.at("read").at("stoppedIn").asString(), "objects");
    EXPECT_EQ(j.at("read").at("size").asInt(), static_cast<int>(bytes.size()));
    // No item type has the number 999, so the number itself is printed where a name would stand.
    // It was added behind the six items of fullWorld, hence index 6.
    EXPECT_EQ(j.at("inventory")[6].at("type").asInt(), 999);
    // JSON has no way to write NaN, so the value comes out as null.
    EXPECT_TRUE(j.at("player").at("rotX").isNull());
    // Version 1 has no device blocks, so none is shown.
    EXPECT_EQ(j.at("objects").size(), 9u);
    EXPECT_FALSE(j.at("objects")[0].has("state"));
    EXPECT_TRUE(j.at("objects")[4].has("items"));
}

TEST_F(MapKit, ShowExitsWithStatusOneOnEveryKindOfDamage) {
    const std::vector<uint8_t> good = encodeMapFile(fullWorld());
    std::vector<uint8_t> flipped = good;
    // Flips a single bit in the middle of the file. The map may still decode after that, so this
    // case relies on the checksum that encodeMapFile adds.
    flipped[good.size() / 2] ^= 0x04;
    std::vector<uint8_t> zeroTail = encodeMap(fullWorld());
    // This one comes from encodeMap and has no checksum, so the damage has to show in the content
    // itself.
    std::fill(zeroTail.begin() + static_cast<std::ptrdiff_t>(zeroTail.size() / 2), zeroTail.end(), 0);
    MapData far = fullWorld();
    // 3e38 is still a finite float, as the largest is about 3.4e38, so a test for infinity or NaN
    // would let it through.
    far.playerPos.x = 3e38f;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int status;
    };
    const Case cases[] = {
        {"a saved file", good, 0},
        {"an older file without checksum", encodeMap(fullWorld()), 0},
        {"one flipped bit", flipped, 1},
        {"zeros from the middle on", zeroTail, 1},
        {"all zeros", std::vector<uint8_t>(8192, 0), 1},
        {"a player at 3e38", encodeMap(far), 1},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(mapkit("show --compact " + write("case.sav", c.bytes), nullptr, &err), c.status) << c.what;
        // Compares two truths: whether a complaint was printed and whether the status is nonzero.
        // An intact file must therefore stay quiet, and a damaged one must say so as well as
        // return 1.
        EXPECT_EQ(err.find("damaged") != std::string::npos || err.find("stopped early") != std::string::npos,
                  c.status != 0)
            << c.what << ": " << err;
    }
}

TEST_F(MapKit, ScrambleAndUnscrambleUseTheBuiltInKeyOrTheGivenOne) {
    const auto plain = encodeMap(fullWorld());
    const std::string in = write("plain.sav", plain);
    ASSERT_EQ(mapkit("scramble " + in + " " + dir.file("asset.sav")), 0);
    // The tool's file must equal what the library makes of the same bytes with the built-in key.
    EXPECT_EQ(read(dir.file("asset.sav")), scrambled(plain, kDefaultMapAssetKey));
    EXPECT_EQ(show(dir.file("asset.sav"), 0, " --scrambled").at("activeItem").asString(), "Axe");
    ASSERT_EQ(mapkit("unscramble " + dir.file("asset.sav") + " " + dir.file("back.sav")), 0);
    // Unscrambling gives back the first file byte for byte, not merely a map that reads the same.
    EXPECT_EQ(read(dir.file("back.sav")), plain);

    const std::string key = "0102030405060708ff";
    ASSERT_EQ(mapkit("scramble " + in + " " + dir.file("other.sav") + " --key " + key), 0);
    EXPECT_EQ(read(dir.file("other.sav")), scrambled(plain, *parseMapAssetKey(key)));
    // The key is a setting: the environment replaces the built-in one, and a bad value is refused.
    ASSERT_EQ(mapkit("scramble " + in + " " + dir.file("env.sav"), nullptr, nullptr,
                     std::string(kMapAssetKeyVariable) + "=" + key),
              0);
    // other.sav was checked against the library just above, so this cannot pass by comparing two
    // missing files.
    EXPECT_EQ(read(dir.file("env.sav")), read(dir.file("other.sav")));
    EXPECT_EQ(mapkit("scramble " + in + " " + dir.file("bad.sav"), nullptr, nullptr,
                     std::string(kMapAssetKeyVariable) + "=xyz"),
              2);

    // The wrong key still writes its result, but says that it does not read as a map.
    std::string err;
    // other.sav was scrambled with the given key, while this call falls back on the built-in one.
    // The status stays 0 because the output was written; the warning on standard error is the one
    // sign of the mismatch.
    EXPECT_EQ(mapkit("unscramble " + dir.file("other.sav") + " " + dir.file("wrong.sav"), nullptr, &err), 0);
    EXPECT_NE(err.find("does not read as a map file"), std::string::npos) << err;
}

TEST_F(MapKit, BadCommandLinesAndMissingFilesExitWithStatusTwo) {
    // The map itself is good, so status 2 in the cases that use it comes from the arguments.
    const std::string in = write("plain.sav", encodeMap(fullWorld()));
    // The first entries are spelled out as std::string because the elements of the list must share
    // one type, and the joined ones already are strings.
    for (const std::string& args :
         {std::string(""), std::string("frobnicate"), std::string("show"), "show " + in + " extra",
          "scramble " + in, "scramble " + in + " " + dir.file("o") + " --key 12", "show " + in + " --colour",
          "show " + dir.file("missing.sav")}) {
        EXPECT_EQ(mapkit(args), 2) << args;
    }
    std::string out;
    // Asking for help is not a mistake: the text goes to standard output and the status is 0.
    EXPECT_EQ(mapkit("--help", &out), 0);
    EXPECT_NE(out.find("unscramble"), std::string::npos);
}
