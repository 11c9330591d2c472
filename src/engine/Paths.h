#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where the game's files live, by kind, and the packaged assets folder. The desktop way gives each
// kind its own XDG folder; --data-dir keeps them all in one.
struct Paths {
    std::string dataDir;    // saves, map pictures, screenshots, achievements, the lock file
    std::string configDir;  // preferences
    std::string cacheDir;   // downloaded pictures
    std::string stateDir;   // the log
    std::string assetsDir;

    // $XDG_DATA_HOME/driftwood, else ~/.local/share/driftwood.
    static std::string defaultDataDir();
    // The four folders from $XDG_DATA_HOME, $XDG_CONFIG_HOME, $XDG_CACHE_HOME and $XDG_STATE_HOME
    // (each /driftwood), falling back to ~/.local/share, ~/.config, ~/.cache and ~/.local/state;
    // ~ is $HOME, else the account's home folder from the password database.
    static Paths xdgDefaults();
    // share/driftwood next to the program (build tree or install prefix).
    static std::string defaultAssetsDir(const std::string& exePath);
    std::string data(std::string_view rel) const;
    std::string config(std::string_view rel) const;
    std::string cache(std::string_view rel) const;
    std::string state(std::string_view rel) const;
    std::string asset(std::string_view rel) const;
};

// Earlier versions kept everything in the data folder. Moves the preferences, the log and the
// picture cache from there into their own folders, once: a file already at its new place is left
// alone. Returns a line for each move (and each failure) for the log.
std::vector<std::string> moveFilesToTheirFolders(const Paths& p);

// The one game allowed on a data folder holds an exclusive lock on its lock file for as long as
// it runs; the operating system lets go when the process ends, however it ends.
class DataDirLock {
public:
    DataDirLock() = default;
    ~DataDirLock();
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;
    enum class Result { Acquired, Busy, Failed };
    // Busy when another process holds it: `detail` then names that process where it can.
    // Failed when the lock file cannot be opened or locked: `detail` says why.
    Result acquire(const std::string& dataDir, std::string& detail);
    void release();

private:
    int fd_ = -1;
};

namespace files {
// Makes the folder and those missing above it, each new one with mode 0700.
bool ensureDir(const std::string& dir);
bool exists(const std::string& path);
std::optional<std::string> readAll(const std::string& path);
// Writes to a temporary file in the same folder, syncs it, renames it over `path` and syncs the
// folder, so a crash leaves either the old file or the new one, never half of one.
bool writeAtomic(const std::string& path, std::string_view bytes, std::string* error = nullptr);
// A plain file name: not empty, not "." or "..", no '/', '\\' or NUL.
bool isPlainFileName(std::string_view name);
}  // namespace files
