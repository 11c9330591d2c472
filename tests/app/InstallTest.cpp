/*
 * Puts the built game where a user would have it, once with CMake's install step and once by
 * unpacking a Debian package, and checks the resulting files. Both tests end up in
 * `playInstalled`, which starts the game from that tree. Checks that need outside tools ask `have`
 * first and skip when one is absent.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;

// `command -v` is the shell's own lookup and gives status 0 just when the tool can be found.
bool have(const char* tool) {
    return runCommand(std::string("command -v ") + tool + " >/dev/null 2>&1") == 0;
}

// Width and height from a PNG file's header (0 when it is none).
std::pair<int, int> pngSize(const std::string& path) {
    // The first 24 bytes reach to the end of the height field. A missing or shorter file fails the
    // read and gives {0, 0}, which matches none of the sizes asked for.
    std::ifstream f(path, std::ios::binary);
    unsigned char h[24] = {};
    if (!f.read(reinterpret_cast<char*>(h), sizeof h) || h[1] != 'P' || h[2] != 'N' || h[3] != 'G')
        return {0, 0};
    // PNG numbers have their high byte first: 0, 0, 1, 0 gives 1 << 8 = 256.
    auto be = [&](int at) { return h[at] << 24 | h[at + 1] << 16 | h[at + 2] << 8 | h[at + 3]; };
    return {be(16), be(20)};
}

// The installed game started headless, as a packaged one would be: it must find its assets
// (the built-in maps) under the prefix.
void playInstalled(const std::string& program, const TempDir& dir) {
    std::ofstream(dir.file("s.txt")) << "show-built-in-maps\ninstall-map Premium_Cozy_Home\nframes 2\n";
    std::string out;
    // A failed ASSERT leaves just this helper; the calling test carries on with its next line.
    ASSERT_EQ(runCommand(program + " --headless --data-dir " + dir.file("data") + " --script " +
                             dir.file("s.txt") + " 2>&1",
                         &out),
              0)
        << out;
    EXPECT_TRUE(fs::exists(dir.file("data/Premium_Cozy_Home.sav")))
        << "the installed game found no built-in maps";
}

TEST(InstallTest, InstallPutsEveryFileInItsPlaceAndTheInstalledGameRuns) {
    TempDir dir;
    const std::string prefix = dir.file("prefix");
    std::string out;
    // `--prefix` replaces the configured install folder for this run, so nothing outside `dir` is
    // needed as a target.
    ASSERT_EQ(
        runCommand(std::string(DW_CMAKE) + " --install " + DW_BINARY_DIR + " --prefix " + prefix + " 2>&1",
                   &out),
        0)
        << out;
    for (const char* f :
         {"bin/driftwood", "bin/driftwood-mapkit", "share/driftwood/maps/Premium_Big_Villa.sav",
          "share/applications/org.driftwood.Driftwood.desktop",
          "share/metainfo/org.driftwood.Driftwood.metainfo.xml", "share/man/man6/driftwood.6"})
        EXPECT_TRUE(fs::exists(prefix + "/" + f)) << f;
    for (int size : {16, 32, 48, 64, 128, 256, 512}) {
        const std::string s = std::to_string(size);
        EXPECT_EQ(pngSize(prefix + "/share/icons/hicolor/" + s + "x" + s + "/apps/driftwood.png"),
                  std::make_pair(size, size));
    }
    // Played before the tools are looked for, because GTEST_SKIP returns from the test and would
    // leave the game untried.
    playInstalled(prefix + "/bin/driftwood", dir);

    // The shipped desktop entry and store data pass the desktop's own checks.
    if (!have("desktop-file-validate") || !have("appstreamcli"))
        GTEST_SKIP() << "desktop-file-utils and appstream are not installed";
    EXPECT_EQ(runCommand("desktop-file-validate " + prefix +
                             "/share/applications/org.driftwood.Driftwood.desktop 2>&1",
                         &out),
              0)
        << out;
    // The validator can print warnings and still exit with 0, so its output must be empty as well.
    EXPECT_EQ(out, "");
    // `--no-net` keeps the result from depending on a network connection.
    EXPECT_EQ(runCommand("appstreamcli validate --no-net " + prefix +
                             "/share/metainfo/org.driftwood.Driftwood.metainfo.xml 2>&1",
                         &out),
              0)
        << out;
}

TEST(InstallTest, TheDebianPackageNamesWhatItNeedsAndItsGameRuns) {
    if (!have("dpkg-deb") || !have("dpkg-shlibdeps")) GTEST_SKIP() << "dpkg-dev is not installed";
    TempDir dir;
    std::string out;
    // Stripped, the sanitizer build's programs pack in seconds instead of half a minute.
    ASSERT_EQ(runCommand("cd " + dir.path + " && " + DW_CPACK + " -G DEB -D CPACK_STRIP_FILES=ON --config " +
                             DW_BINARY_DIR + "/CPackConfig.cmake -B " + dir.path + " 2>&1",
                         &out),
              0)
        << out;
    // The package's file name isn't assumed; it is found by extension. The listing doesn't enter
    // subfolders, so packages in CPack's working folders don't count.
    std::string deb;
    for (const auto& e : fs::directory_iterator(dir.path))
        if (e.path().extension() == ".deb") deb = e.path().string();
    ASSERT_FALSE(deb.empty()) << out;
    std::string fields;
    // Asked for several fields, `dpkg-deb` prints each with its name, hence "Package: driftwood"
    // below. The libraries are matched as substrings, so "libcurl4" also accepts a longer name
    // such as "libcurl4t64".
    ASSERT_EQ(runCommand("dpkg-deb -f " + deb + " Package Depends Section", &fields), 0);
    for (const char* need : {"Package: driftwood", "libsdl2-2.0-0", "libopenal1", "libsqlite3-0", "libcurl4",
                             "fonts-wqy-microhei", "Section: games"})
        EXPECT_NE(fields.find(need), std::string::npos) << need << " in\n" << fields;
    // `-x` just unpacks the files: it needs no root rights, runs no install scripts and doesn't
    // check dependencies, so the game uses the libraries already on this machine.
    ASSERT_EQ(runCommand("dpkg-deb -x " + deb + " " + dir.file("root") + " 2>&1", &out), 0) << out;
    EXPECT_TRUE(fs::exists(dir.file("root/usr/share/applications/org.driftwood.Driftwood.desktop")));
    playInstalled(dir.file("root/usr/bin/driftwood"), dir);
}

}  // namespace
