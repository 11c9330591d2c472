#pragma once
#include <cstdio>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

// Debug lines: the most recent ones stay in memory for the state dump, all go to the log file
// with a timestamp, and to stderr when verbose. Each run starts a fresh file; the last few runs'
// files are kept beside it as driftwood.log.1, .2, ...
class Log {
public:
    static constexpr int kOldFilesKept = 3;

    ~Log();
    // Rotates the older files and starts `path` with a line naming the run.
    void openFile(const std::string& path);
    void setVerbose(bool v) { verbose_ = v; }
    void setCapacity(size_t n) { capacity_ = n; }
    void debug(std::string_view line);
    // A line that would flood the file if always written (one per datagram, one per frame):
    // kept in memory for the dump like any other, written to the file and stderr only while
    // chatty lines are on (off by default).
    void trace(std::string_view line);
    void setTraceEnabled(bool on) { trace_ = on; }
    bool traceEnabled() const { return trace_; }
    void warning(std::string_view line);
    void error(std::string_view line);
    // A line for the file alone (the run's header: folders, GL driver), not one of the game's
    // debug lines.
    void note(std::string_view line);
    const std::deque<std::string>& recent() const { return recent_; }
    std::vector<std::string> recentVector() const { return {recent_.begin(), recent_.end()}; }
    bool contains(std::string_view text) const;
    void clearRecent() { recent_.clear(); }
    const std::string& filePath() const { return path_; }
    // The file the latest opened log writes to (empty: none), for the crash report.
    static const char* currentFilePath();

private:
    void write(const char* level, std::string_view line, bool toOutputs = true);
    void toFile(const char* level, std::string_view line);
    std::deque<std::string> recent_;
    size_t capacity_ = 256;
    bool verbose_ = false;
    bool trace_ = false;
    std::FILE* file_ = nullptr;
    std::string path_;
};

// Local time as "2026-05-01 14:03:07.250".
std::string logTimestamp();
