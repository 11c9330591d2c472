#pragma once
#include <optional>
#include <string>
#include <string_view>

// The private data directory and the packaged assets folder.
struct Paths {
    std::string dataDir;
    std::string assetsDir;

    // $XDG_DATA_HOME/driftwood, else ~/.local/share/driftwood.
    static std::string defaultDataDir();
    // share/driftwood next to the program (build tree or install prefix).
    static std::string defaultAssetsDir(const std::string& exePath);
    std::string data(std::string_view rel) const;
    std::string asset(std::string_view rel) const;
};

namespace files {
bool ensureDir(const std::string& dir);
bool exists(const std::string& path);
std::optional<std::string> readAll(const std::string& path);
// Writes to a temporary file in the same folder, syncs it, renames it over `path` and syncs the
// folder, so a crash leaves either the old file or the new one, never half of one.
bool writeAtomic(const std::string& path, std::string_view bytes, std::string* error = nullptr);
// A plain file name: not empty, not "." or "..", no '/', '\\' or NUL.
bool isPlainFileName(std::string_view name);
}  // namespace files
