/*
 * Works out which folder each kind of game file belongs in, and does the disk work around those
 * folders. The path functions only build strings; folders are made when `files::ensureDir` is
 * called, here by the migration. `moveFilesToTheirFolders` lists matching entries of the data
 * folder, then moves them one by one and reports each attempt as a line of text. `DataDirLock`
 * needs the data folder to exist before `acquire`, since opening the lock file does not make
 * folders. Failures come back as return values and message strings.
 */
#include "engine/Paths.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// $HOME, else the home folder of the user's account (a service or `env -i` may leave HOME unset);
// the current folder only when neither names one.
std::string homeDir() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    // A user without an entry gives 0 with `found` null, so both are checked. `pw_dir` points into
    // `buf`; returning it as a string copies it before the buffer goes.
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0])
        return found->pw_dir;
    return ".";
}

// An XDG variable counts only when it holds an absolute path; the XDG base directory rules say a
// relative one is ignored.
std::string xdgHome(const char* variable, const char* fallbackUnderHome) {
    // With XDG_CACHE_HOME=/var/c this gives /var/c/driftwood; unset, empty or "c" gives
    // ~/.cache/driftwood.
    if (const char* x = std::getenv(variable); x && x[0] == '/') return std::string(x) + "/driftwood";
    return homeDir() + "/" + fallbackUnderHome + "/driftwood";
}

}  // namespace

std::string Paths::defaultDataDir() {
    return xdgHome("XDG_DATA_HOME", ".local/share");
}

// `assetsDir` stays empty here; it depends on the program's path and comes from
// `defaultAssetsDir`.
Paths Paths::xdgDefaults() {
    Paths p;
    p.dataDir = defaultDataDir();
    p.configDir = xdgHome("XDG_CONFIG_HOME", ".config");
    p.cacheDir = xdgHome("XDG_CACHE_HOME", ".cache");
    p.stateDir = xdgHome("XDG_STATE_HOME", ".local/state");
    return p;
}

// Symbolic links are resolved first, so a link to the program still leads to its real neighbours.
// For /usr/bin/driftwood the candidates are /usr/bin/share/driftwood, /usr/share/driftwood and
// /share/driftwood, and the first existing folder wins. With none, the first candidate is returned
// although it does not exist.
std::string Paths::defaultAssetsDir(const std::string& exePath) {
    std::error_code ec;
    fs::path exe = fs::weakly_canonical(fs::path(exePath), ec);
    const fs::path dir = exe.parent_path();
    // Beside the program; PREFIX/share beside PREFIX/bin once installed; the build tree's share/
    // two folders up from src/app/.
    for (const fs::path& cand : {dir / "share/driftwood", dir.parent_path() / "share/driftwood",
                                 dir.parent_path().parent_path() / "share/driftwood"})
        if (fs::is_directory(cand, ec)) return fs::weakly_canonical(cand, ec).string();
    return (dir / "share/driftwood").string();
}

std::string Paths::data(std::string_view rel) const {
    return dataDir + "/" + std::string(rel);
}
std::string Paths::config(std::string_view rel) const {
    return configDir + "/" + std::string(rel);
}
std::string Paths::cache(std::string_view rel) const {
    return cacheDir + "/" + std::string(rel);
}
std::string Paths::state(std::string_view rel) const {
    return stateDir + "/" + std::string(rel);
}
std::string Paths::asset(std::string_view rel) const {
    return assetsDir + "/" + std::string(rel);
}

namespace files {

bool ensureDir(const std::string& dir) {
    // Each missing folder on the way is made private to the user, as the XDG rules ask of the base
    // folders; those already there keep their modes.
    std::error_code ec;
    if (dir.empty()) return false;
    if (fs::is_directory(dir, ec)) return true;
    fs::path made;
    // For "/a/b/" `made` grows as "/", "/a", "/a/b"; the trailing slash yields an empty part,
    // which is skipped.
    for (const fs::path& part : fs::path(dir)) {
        made /= part;
        if (part.empty() || fs::is_directory(made, ec)) continue;
        // EEXIST is no failure: another process may have made the folder since the check. If a
        // plain file has the name instead, the final `is_directory` check returns false.
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return fs::is_directory(dir, ec);
}

bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// An empty file gives an empty string, and nullopt means the file could not be opened.
std::optional<std::string> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool writeAtomic(const std::string& path, std::string_view bytes, std::string* error) {
    const fs::path target(path);
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // For "/d/a.db" this is "/d/.a.db.tmp". It must share the target's folder because rename()
    // cannot cross file systems.
    const std::string tmp = (dir / ("." + target.filename().string() + ".tmp")).string();
    auto fail = [&](const char* what) {
        if (error) *error = std::string(what) + ": " + std::strerror(errno);
        return false;
    };
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("open");
    size_t off = 0;
    // write() may take fewer bytes than asked, so `off` carries on from what was accepted.
    while (off < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.data() + off, bytes.size() - off);
        if (w < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            ::unlink(tmp.c_str());
            return fail("write");
        }
        off += static_cast<size_t>(w);
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the new name
    // on a file whose contents were never stored.
    if (::fsync(fd) != 0) {
        ::close(fd);
        ::unlink(tmp.c_str());
        return fail("fsync");
    }
    ::close(fd);
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return fail("rename");
    }
    // Syncing the folder is best effort: the new file is already in place, so a failure here does
    // not change the result.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

// NUL is refused because C file calls would end the name there.
bool isPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0') return false;
    return true;
}

}  // namespace files

namespace {

// rename(), or copy and remove where the two folders sit on different file systems.
bool moveOver(const fs::path& from, const fs::path& to, std::string& error) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec) return true;
    if (ec != std::errc::cross_device_link) {
        error = ec.message();
        return false;
    }
    // A failed copy is removed again, or the half-made target would make the next run skip this
    // entry as already moved.
    fs::copy(from, to, fs::copy_options::recursive, ec);
    if (ec) {
        error = ec.message();
        fs::remove_all(to, ec);
        return false;
    }
    fs::remove_all(from, ec);
    return true;
}

}  // namespace

std::vector<std::string> moveFilesToTheirFolders(const Paths& p) {
    struct Move {
        const char* name;
        const std::string* dir;
        bool prefix;  // every entry whose name starts with `name` (a file and its companions)
    };
    const Move moves[] = {
        {"prefs.db", &p.configDir, true},  // with SQLite's journal files, if any were left
        {"driftwood.log", &p.stateDir, true},
        {"simgs", &p.cacheDir, false},
    };
    std::vector<std::string> lines;
    std::error_code ec;
    if (p.dataDir.empty() || !fs::is_directory(p.dataDir, ec)) return lines;
    for (const Move& m : moves) {
        // With one folder for everything there is nothing to move. A target folder that does not
        // exist yet compares as different, so its files do move.
        if (m.dir->empty() || fs::equivalent(p.dataDir, *m.dir, ec)) continue;
        // Names are gathered before anything moves, so the folder does not change under the
        // iterator.
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(p.dataDir, ec)) {
            const std::string n = e.path().filename().string();
            // The prefix "driftwood.log" also takes driftwood.log.1 but not driftwood.lock, which
            // must stay; "simgs" has to match whole.
            if (m.prefix ? n.rfind(m.name, 0) == 0 : n == m.name) found.push_back(e.path());
        }
        for (const fs::path& from : found) {
            const fs::path to = fs::path(*m.dir) / from.filename();
            if (fs::exists(to, ec)) continue;
            std::string error;
            if (!files::ensureDir(*m.dir) || !moveOver(from, to, error))
                lines.push_back("cannot move " + from.string() + " to " + to.string() + ": " +
                                (error.empty() ? "cannot create the folder" : error));
            else
                lines.push_back("moved " + from.string() + " to " + to.string());
        }
    }
    return lines;
}

DataDirLock::~DataDirLock() {
    release();
}

DataDirLock::Result DataDirLock::acquire(const std::string& dataDir, std::string& detail) {
    release();
    const std::string path = dataDir + "/driftwood.lock";
    // There is no O_TRUNC, as this open comes before the lock and would wipe the holder's process
    // number. O_CLOEXEC keeps a program started by the game from inheriting the descriptor and
    // holding the lock after the game ends.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        detail = "cannot open " + path + ": " + std::strerror(errno);
        return Result::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Decided now, because the calls below may change errno.
        const bool busy = errno == EWOULDBLOCK;
        detail = busy ? "" : "cannot lock " + path + ": " + std::strerror(errno);
        // Reading at most 23 bytes keeps a terminating zero: "4182\n" becomes "process 4182". An
        // empty file leaves `detail` empty.
        char buf[24] = {};
        if (busy && ::pread(fd, buf, sizeof buf - 1, 0) > 0) {
            const long pid = std::strtol(buf, nullptr, 10);
            if (pid > 0) detail = "process " + std::to_string(pid);
        }
        ::close(fd);
        return busy ? Result::Busy : Result::Failed;
    }
    // Who holds it, for the message the next copy prints.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
        // The number is only for the message; the lock is what counts.
    }
    // The descriptor stays open on purpose, since closing it gives up the lock.
    fd_ = fd;
    return Result::Acquired;
}

// Leaves the lock file on disk; resetting `fd_` lets this run again without closing a descriptor
// twice.
void DataDirLock::release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}
