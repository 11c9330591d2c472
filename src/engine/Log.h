#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How much a program writes, from the chattiest level up: `debug` adds the per-datagram and
// per-frame lines, `info` (the default) the game's ordinary debug lines and the lobby's room
// events, then only warnings, only errors, or nothing.
enum class LogLevel { Debug, Info, Warning, Error, Off };
// "debug", "info", "warning" (or "warn"), "error", "off"; nothing for another word.
std::optional<LogLevel> parseLogLevel(std::string_view name);
const char* logLevelName(LogLevel level);

// Debug lines: the most recent ones stay in memory for the state dump, those at or above the
// level go to the log file with a timestamp, and to stderr when verbose. Each run starts a fresh
// file; the last few runs' files are kept beside it as driftwood.log.1, .2, ... A file that grows
// past its cap within a run moves on to .1 in the same way and the run goes on in a fresh one.
class Log {
public:
    static constexpr int kOldFilesKept = 3;
    static constexpr uint64_t kDefaultFileCap = 8u << 20;

    Log();
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;
    // Rotates the older files and starts `path` with a line naming the run.
    void openFile(const std::string& path, uint64_t capBytes = kDefaultFileCap);
    void setVerbose(bool v);
    void setLevel(LogLevel level);
    LogLevel level() const { return level_; }
    void setCapacity(size_t n) { capacity_ = n; }
    // The game's ordinary debug lines: written at the default level.
    void debug(std::string_view line);
    // A line that would flood the file if always written (one per datagram, one per frame):
    // kept in memory for the dump like any other, written to the file and stderr only at the
    // debug level (off by default).
    void trace(std::string_view line);
    void setTraceEnabled(bool on) { setLevel(on ? LogLevel::Debug : LogLevel::Info); }
    bool traceEnabled() const { return level_ <= LogLevel::Debug; }
    void warning(std::string_view line);
    void error(std::string_view line);
    // A line for the file alone, whatever the level (the run's header: folders, GL driver), not
    // one of the game's debug lines.
    void note(std::string_view line);
    const std::deque<std::string>& recent() const { return recent_; }
    std::vector<std::string> recentVector() const { return {recent_.begin(), recent_.end()}; }
    bool contains(std::string_view text) const;
    void clearRecent() { recent_.clear(); }
    const std::string& filePath() const { return path_; }
    // The file the latest opened log writes to (empty: none), for the crash report.
    static const char* currentFilePath();

    struct Outputs;

private:
    void write(LogLevel level, std::string_view line);
    std::deque<std::string> recent_;
    size_t capacity_ = 256;
    LogLevel level_ = LogLevel::Info;
    bool verbose_ = false;
    std::string path_;
    std::unique_ptr<Outputs> out_;
};

// Local time as "2026-05-01 14:03:07.250".
std::string logTimestamp();
