#pragma once
#include <cstdio>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

// Debug lines: the most recent ones stay in memory for the state dump, all go to the log file,
// and to stderr when verbose.
class Log {
public:
    ~Log();
    void openFile(const std::string& path);
    void setVerbose(bool v) { verbose_ = v; }
    void setCapacity(size_t n) { capacity_ = n; }
    void debug(std::string_view line);
    void warning(std::string_view line);
    void error(std::string_view line);
    const std::deque<std::string>& recent() const { return recent_; }
    std::vector<std::string> recentVector() const { return {recent_.begin(), recent_.end()}; }
    bool contains(std::string_view text) const;
    void clearRecent() { recent_.clear(); }

private:
    void write(const char* level, std::string_view line);
    std::deque<std::string> recent_;
    size_t capacity_ = 256;
    bool verbose_ = false;
    std::FILE* file_ = nullptr;
};
