/*
 * Installs the game in two ways, with `cmake --install` into a prefix and by unpacking a Debian
 * package made with CPack, and checks what arrives. Both tests look for the files, read the paths
 * written into the service file, and then let playInstalled run the game from its new place.
 * Everything happens below a TempDir, so nothing is installed on the machine. GTEST_SKIP leaves
 * the test at once, so checks that need optional tools stand after those that can do without them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;

// A missing file gives an empty string, which makes the searches for a line in it fail.
std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// `command -v` succeeds when the shell can find the tool. What it prints is thrown away, so the
// status alone decides.
bool have(const char* tool) {
    return runCommand(std::string("command -v ") + tool + " >/dev/null 2>&1") == 0;
}

// Width and height from a PNG file's header (0 when it is none).
std::pair<int, int> pngSize(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    unsigned char h[24] = {};
    // The first 24 bytes hold the 8-byte signature, the length and type of the first chunk, then
    // width at 16 and height at 20. A file that is missing or shorter fails the read and counts as
    // no PNG.
    if (!f.read(reinterpret_cast<char*>(h), sizeof h) || h[1] != 'P' || h[2] != 'N' || h[3] != 'G')
        return {0, 0};
    // PNG numbers are stored with the highest byte first: the bytes 0, 0, 2, 0 give 2 << 8, which
    // is 512.
    auto be = [&](int at) { return h[at] << 24 | h[at + 1] << 16 | h[at + 2] << 8 | h[at + 3]; };
    return {be(16), be(20)};
}

// The installed game started headless, as a packaged one would be: it must find its assets
// (the built-in maps) under the prefix.
void playInstalled(const std::string& program, const TempDir& dir) {
    // The temporary stream closes at the end of the statement, so the script is complete before
    // the game reads it.
    std::ofstream(dir.file("s.txt")) << "show-built-in-maps\ninstall-map Premium_Cozy_Home\nframes 2\n";
    std::string out;
    // A failed ASSERT returns from this helper only; the calling test carries on with its next
    // check.
    ASSERT_EQ(runCommand(program + " --headless --data-dir " + dir.file("data") + " --script " +
                             dir.file("s.txt") + " 2>&1",
                         &out),
              0)
        << out;
    // The map can reach the data folder only by way of the built-in ones, so its file shows that
    // the assets were found.
    EXPECT_TRUE(fs::exists(dir.file("data/Premium_Cozy_Home.sav")))
        << "the installed game found no built-in maps";
}

TEST(InstallTest, InstallPutsEveryFileInItsPlaceAndTheInstalledGameRuns) {
    TempDir dir;
    const std::string prefix = dir.file("prefix");
    std::string out;
    ASSERT_EQ(
        runCommand(std::string(DW_CMAKE) + " --install " + DW_BINARY_DIR + " --prefix " + prefix + " 2>&1",
                   &out),
        0)
        << out;
    // EXPECT keeps the loop going, so one run names every file that is missing.
    for (const char* f :
         {"games/driftwood", "games/driftwood-mapkit", "games/driftwood-lobby",
          "share/driftwood/maps/Premium_Big_Villa.sav", "share/applications/org.driftwood.Driftwood.desktop",
          "share/metainfo/org.driftwood.Driftwood.metainfo.xml", "share/man/man6/driftwood.6.gz",
          "share/man/man6/driftwood-lobby.6.gz", "share/man/man6/driftwood-mapkit.6.gz",
          "share/doc/driftwood/copyright", "share/doc/driftwood/changelog.gz",
          "share/doc/driftwood/THIRD-PARTY-NOTICES"})
        EXPECT_TRUE(fs::exists(prefix + "/" + f)) << f;
    // What names a program names it where this install put it.
    const std::string unit = slurp(prefix + "/lib/systemd/system/driftwood-lobby.service");
    // The newlines on both sides make this match a whole line. A path with another prefix, or with
    // something after the program's name, does not pass.
    EXPECT_NE(unit.find("\nExecStart=" + prefix + "/games/driftwood-lobby\n"), std::string::npos) << unit;
    EXPECT_NE(unit.find("\nDocumentation=man:driftwood-lobby(6) file:" + prefix +
                        "/share/doc/driftwood/README.md\n"),
              std::string::npos)
        << unit;
    EXPECT_TRUE(fs::exists(prefix + "/share/doc/driftwood/README.md"));
    const std::string entry = slurp(prefix + "/share/applications/org.driftwood.Driftwood.desktop");
    EXPECT_NE(entry.find("\nExec=" + prefix + "/games/driftwood\n"), std::string::npos) << entry;
    // DesktopWindowTest expects this same id as the class of the running window; the two have to
    // change together.
    EXPECT_NE(entry.find("\nStartupWMClass=org.driftwood.Driftwood\n"), std::string::npos) << entry;
    for (int size : {16, 32, 48, 64, 128, 256, 512}) {
        const std::string s = std::to_string(size);
        // The pixel size has to agree with the folder's name. A missing icon gives 0 by 0 and
        // fails here as well.
        EXPECT_EQ(pngSize(prefix + "/share/icons/hicolor/" + s + "x" + s + "/apps/driftwood.png"),
                  std::make_pair(size, size));
    }
    playInstalled(prefix + "/games/driftwood", dir);

    // The shipped desktop entry and store data pass the desktop's own checks.
    if (!have("desktop-file-validate") || !have("appstreamcli"))
        GTEST_SKIP() << "desktop-file-utils and appstream are not installed";
    EXPECT_EQ(runCommand("desktop-file-validate " + prefix +
                             "/share/applications/org.driftwood.Driftwood.desktop 2>&1",
                         &out),
              0)
        << out;
    // The validator can print warnings and still exit with 0, so its output must be empty too.
    EXPECT_EQ(out, "");
    // With --no-net the web addresses in the file are not looked up, so the result does not depend
    // on a connection.
    EXPECT_EQ(runCommand("appstreamcli validate --no-net " + prefix +
                             "/share/metainfo/org.driftwood.Driftwood.metainfo.xml 2>&1",
                         &out),
              0)
        << out;
}

TEST(InstallTest, TheDebianPackageIsCleanItsDebugInfoApartAndItsGameRuns) {
    if (!have("dpkg-deb") || !have("dpkg-shlibdeps")) GTEST_SKIP() << "dpkg-dev is not installed";
    TempDir dir;
    std::string out;
    // -B puts the packages into the temporary folder, where the loop below looks for them.
    ASSERT_EQ(runCommand("cd " + dir.path + " && " + DW_CPACK + " -G DEB --config " + DW_BINARY_DIR +
                             "/CPackConfig.cmake -B " + dir.path + " 2>&1",
                         &out),
              0)
        << out;
    std::string deb, ddeb;
    for (const auto& e : fs::directory_iterator(dir.path)) {
        // The packages are found by extension, so the test needs no version or architecture. The
        // comparison takes the whole extension, so a .ddeb is not mistaken for a .deb.
        if (e.path().extension() == ".deb") deb = e.path().string();
        if (e.path().extension() == ".ddeb") ddeb = e.path().string();
    }
    ASSERT_FALSE(deb.empty()) << out;
    std::string fields;
    ASSERT_EQ(runCommand("dpkg-deb -f " + deb + " Package Depends Recommends Section Maintainer", &fields),
              0);
    for (const char* need : {"Package: driftwood", "libsdl2-2.0-0", "libopenal1", "libsqlite3-0", "libcurl4",
                             "fonts-wqy-microhei", "Recommends: libgl1-mesa-dri", "Section: games"})
        EXPECT_NE(fields.find(need), std::string::npos) << need << " in\n" << fields;
    EXPECT_EQ(fields.find("localhost"), std::string::npos) << fields;
    // Unpacks the files without installing the package: no root rights are needed and no package
    // scripts run.
    ASSERT_EQ(runCommand("dpkg-deb -x " + deb + " " + dir.file("root") + " 2>&1", &out), 0) << out;
    EXPECT_TRUE(fs::exists(dir.file("root/usr/share/applications/org.driftwood.Driftwood.desktop")));
    // Inside the package the prefix is /usr, not the temporary folder it is unpacked into.
    EXPECT_NE(slurp(dir.file("root/usr/lib/systemd/system/driftwood-lobby.service"))
                  .find("\nExecStart=/usr/games/driftwood-lobby\n"),
              std::string::npos);
    // The programs are stripped; their debug information is in the -dbgsym package, by build id.
    ASSERT_FALSE(ddeb.empty()) << out;
    std::string kind;
    runCommand("file -b " + dir.file("root/usr/games/driftwood"), &kind);
    // The comma matters: `file` says ", not stripped" of a program with symbols, and a search for
    // "stripped" alone would accept that.
    EXPECT_NE(kind.find(", stripped"), std::string::npos) << kind;
    ASSERT_EQ(runCommand("dpkg-deb -x " + ddeb + " " + dir.file("dbg") + " 2>&1", &out), 0) << out;
    std::string id;
    runCommand("file -b " + dir.file("root/usr/games/driftwood") +
                   " | sed -n 's/.*BuildID\\[sha1\\]=\\([0-9a-f]*\\).*/\\1/p'",
               &id);
    // The text ends in a newline, which pop_back removes. More than three characters means at
    // least three digits of id, so both parts of the path below have something in them.
    ASSERT_GT(id.size(), 3u) << kind;
    id.pop_back();
    // Debug files lie under the first two digits of the build id: ab12cd would be ab/12cd.debug.
    // Taking the id from the packaged program proves that the two packages belong together.
    EXPECT_TRUE(fs::exists(
        dir.file("dbg/usr/lib/debug/.build-id/" + id.substr(0, 2) + "/" + id.substr(2) + ".debug")))
        << id;
    playInstalled(dir.file("root/usr/games/driftwood"), dir);

    if (!have("lintian")) GTEST_SKIP() << "lintian is not installed";
    // No errors; what lintian still says goes to the test's output for a look.
    runCommand("lintian --no-tag-display-limit " + deb + " " + ddeb + " 2>&1", &out);
    std::cout << out;
    // An error line can follow another line or be the very first, which has no newline before it.
    // The rfind from position 0 looks at the start alone and covers that second case.
    EXPECT_EQ(out.find("\nE: "), std::string::npos) << out;
    EXPECT_NE(out.rfind("E: ", 0), 0u) << out;
}

}  // namespace
