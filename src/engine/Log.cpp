#include "engine/Log.h"

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "engine/LaunchOptions.h"

namespace {
// Read by the crash handler, which cannot take locks or follow pointers into a dying engine.
char gCurrentPath[4096] = {};
}  // namespace

std::string logTimestamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[48];
    const size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    std::snprintf(buf + n, sizeof buf - n, ".%03d", static_cast<int>(ms));
    return buf;
}

Log::~Log() {
    if (file_) std::fclose(file_);
    if (!path_.empty() && path_ == gCurrentPath) gCurrentPath[0] = '\0';
}

void Log::openFile(const std::string& path) {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    namespace fs = std::filesystem;
    std::error_code ec;
    // driftwood.log.2 becomes .3, .1 becomes .2, the last run's file .1; the oldest goes.
    fs::remove(path + "." + std::to_string(kOldFilesKept), ec);
    for (int i = kOldFilesKept - 1; i >= 1; --i)
        fs::rename(path + "." + std::to_string(i), path + "." + std::to_string(i + 1), ec);
    fs::rename(path, path + ".1", ec);
    file_ = std::fopen(path.c_str(), "we");
    path_ = file_ ? fs::absolute(path, ec).string() : "";
    if (path_.size() < sizeof gCurrentPath) std::memcpy(gCurrentPath, path_.c_str(), path_.size() + 1);
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    note("driftwood " + std::string(gameVersion()) + ", process " + std::to_string(::getpid()) + " on " +
         (host[0] ? host : "this machine"));
}

const char* Log::currentFilePath() {
    return gCurrentPath;
}

void Log::toFile(const char* level, std::string_view line) {
    if (!file_) return;
    std::fprintf(file_, "%s %s%.*s\n", logTimestamp().c_str(), level, static_cast<int>(line.size()),
                 line.data());
    std::fflush(file_);
}

void Log::write(const char* level, std::string_view line, bool toOutputs) {
    recent_.emplace_back(line);
    while (recent_.size() > capacity_)
        recent_.pop_front();
    if (!toOutputs) return;
    toFile(level, line);
    if (verbose_) std::fprintf(stderr, "%s%.*s\n", level, static_cast<int>(line.size()), line.data());
}

void Log::debug(std::string_view line) {
    write("", line);
}
void Log::trace(std::string_view line) {
    write("", line, trace_);
}
void Log::warning(std::string_view line) {
    write("warning: ", line);
}
void Log::error(std::string_view line) {
    write("error: ", line);
}
void Log::note(std::string_view line) {
    toFile("", line);
}

bool Log::contains(std::string_view text) const {
    for (auto& l : recent_)
        if (l.find(text) != std::string::npos) return true;
    return false;
}
