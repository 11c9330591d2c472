// A player whose save folder cannot be written: told once which folder and why, never shown a
// save that was not made, and told again when saving works once more.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/Json.h"
#include "engine/LaunchOptions.h"
#include "screens/OptionsWindow.h"
#include "session/GameSession.h"
#include "session/Script.h"
#include "support/EngineFixture.h"

namespace {

constexpr uid_t kNobody = 65534;

// Every JSON object in `text`, in order (each `dump -` prints one).
std::vector<Json> dumpsIn(const std::string& text) {
    std::vector<Json> out;
    int depth = 0;
    size_t start = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{') {
            if (depth++ == 0) start = i;
        } else if (c == '}' && --depth == 0) {
            if (auto j = Json::parse(text.substr(start, i - start + 1))) out.push_back(std::move(*j));
        }
    }
    return out;
}

std::string notificationOf(const Json& dump) {
    const Json& n = dump.at("ui").at("notification");
    return n.isNull() ? std::string() : n.asString();
}

int logLinesWith(const Json& dump, const std::string& part) {
    int n = 0;
    for (size_t i = 0; i < dump.at("log").size(); ++i)
        n += dump.at("log")[i].asString().find(part) != std::string::npos;
    return n;
}

// Runs the two scripts in a game of a child process that is not root (root may write anywhere,
// so as root the child becomes nobody), with the preferences and the log in `elsewhere` as on a
// desktop. Between the scripts the player makes the folder writable again. Returns what the
// scripts printed, or nothing when the child failed.
std::optional<std::string> playAsAPlayer(const std::string& data, const std::string& elsewhere,
                                         const std::string& assets, const std::string& before,
                                         const std::string& after, const std::string& language = "zh") {
    int fds[2];
    if (::pipe(fds) != 0) return std::nullopt;
    const bool asRoot = ::geteuid() == 0;
    const pid_t pid = ::fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
        ::close(fds[0]);
        if (asRoot && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(3);
        LaunchOptions o;
        o.headless = true;
        o.dataDir = data;
        o.configDir = o.cacheDir = o.stateDir = elsewhere;
        o.assetsDir = assets;
        o.seed = 7;
        std::string out;
        int rc = 0;
        {
            GameSession session(o,
                                [&](Engine& e) { e.prefs.setString(OptionsWindow::kLanguageKey, language); });
            std::string part, err;
            rc |= runScriptHeadless(session, before, "before", part, err);
            out += part;
            ::chmod(data.c_str(), 0755);
            rc |= runScriptHeadless(session, after, "after", part, err);
            out += part;
        }
        for (size_t off = 0; off < out.size();) {
            const ssize_t w = ::write(fds[1], out.data() + off, out.size() - off);
            if (w <= 0) break;
            off += static_cast<size_t>(w);
        }
        ::_exit(rc == 0 ? 0 : 1);
    }
    ::close(fds[1]);
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    char buf[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, 500) <= 0) continue;
        const ssize_t r = ::read(fds[0], buf, sizeof buf);
        if (r <= 0) break;
        out.append(buf, static_cast<size_t>(r));
    }
    ::close(fds[0]);
    // It has said all it will; it ends now, or it is stopped.
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 300 && (done = ::waitpid(pid, &status, WNOHANG)) == 0; ++i)
        ::usleep(100 * 1000);
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return std::nullopt;
    }
    if (done != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return out;
}

}  // namespace

TEST(UnwritableSaveFolder, ThePlayerIsToldOnceWhichFolderAndWhyAndNoSaveIsClaimed) {
    TempDir root;
    const std::string data = root.file("saves"), elsewhere = root.file("config");
    std::filesystem::create_directory(data);
    std::filesystem::create_directory(elsewhere);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chmod(root.path.c_str(), 0755), 0);
        ASSERT_EQ(::chown(data.c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::chown(elsewhere.c_str(), kNobody, kNobody), 0);
    }
    ASSERT_EQ(::chmod(data.c_str(), 0555), 0);
    // A checkout in root's home is closed to nobody: the child reads a copy of the assets.
    std::string assets = DW_ASSETS_DIR;
    if (::geteuid() == 0) {
        assets = root.file("assets");
        std::filesystem::copy(DW_ASSETS_DIR, assets, std::filesystem::copy_options::recursive);
        // The catalogues live beside the assets, as in an install.
        std::filesystem::copy(DW_LOCALE_DIR, root.file("locale"), std::filesystem::copy_options::recursive);
    }

    // A new map, a minute of play (the automatic save), the pause menu (another save); then, with
    // the folder put right, the pause menu once more.
    const auto out = playAsAPlayer(data, elsewhere, assets,
                                   "new-map lost\nframes 30\ndump -\nseconds 61\npause\nframes 1\ndump -\n",
                                   "resume\nframes 1\npause\nframes 1\ndump -\n");
    ASSERT_TRUE(out);
    const std::vector<Json> dumps = dumpsIn(*out);
    ASSERT_EQ(dumps.size(), 3u) << *out;

    // Said at once, plainly, and not covered by a word about a missing file.
    const std::string notice = "游戏进度没有保存！\n存档文件夹不能写入（没有写入权限）：\n" + data;
    EXPECT_EQ(notificationOf(dumps[0]), notice);
    EXPECT_TRUE(dumps[0].at("map").at("ready").asBool());
    EXPECT_EQ(dumps[0].at("map").at("saves").size(), 0u);
    EXPECT_EQ(logLinesWith(dumps[0], "save: could not write lost.sav: open: Permission denied"), 1);

    // Every later save fails too, into the log only: once told is enough.
    EXPECT_EQ(logLinesWith(dumps[1], "save: could not write lost.sav"), 3);
    EXPECT_NE(notificationOf(dumps[1]), notice);
    EXPECT_EQ(dumps[1].at("map").at("saves").size(), 0u);

    // Saving works again, and the player hears so only once the file is there.
    EXPECT_EQ(notificationOf(dumps[2]), "游戏进度又能保存了。");
    ASSERT_EQ(dumps[2].at("map").at("saves").size(), 1u);
    EXPECT_EQ(dumps[2].at("map").at("saves")[0].asString(), "lost");
    EXPECT_TRUE(std::filesystem::is_regular_file(data + "/lost.sav"));

    // In English the folder comes through as it is.
    ASSERT_EQ(::chmod(data.c_str(), 0555), 0);
    const auto english =
        playAsAPlayer(data, elsewhere, assets, "new-map lost2\nframes 30\ndump -\n", "", "en");
    ASSERT_TRUE(english);
    const std::vector<Json> en = dumpsIn(*english);
    ASSERT_EQ(en.size(), 1u) << *english;
    EXPECT_EQ(
        notificationOf(en[0]),
        "Your progress is not being saved!\nThe save folder cannot be written (no permission to write):\n" +
            data);
}
