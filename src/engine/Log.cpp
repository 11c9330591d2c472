/*
 * Sends the game's log lines to memory, stderr and a file that rolls over at a size cap. write()
 * remembers each line in recent_, then drops those below the level and hands the rest to an spdlog
 * logger, whose sinks are stderr and, after openFile(), a RunFileSink. note() goes straight to the
 * file sink, past the level, the memory and stderr. The file's path is also kept in a plain global
 * buffer that can be read without a Log object.
 */
#include "engine/Log.h"

#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "engine/LaunchOptions.h"

namespace {

// Read by the crash handler, which cannot take locks or follow pointers into a dying engine.
char gCurrentPath[4096] = {};

// Date and time with milliseconds, then the text. The level is not printed, which is why write()
// puts a label into the text itself.
constexpr const char* kFilePattern = "%Y-%m-%d %H:%M:%S.%e %v";

// There is no default case, so a compiler that checks enum switches can point out a level added
// later. Off leaves the switch and gets the value after it.
spdlog::level::level_enum toSpd(LogLevel l) {
    switch (l) {
        case LogLevel::Debug:
            return spdlog::level::debug;
        case LogLevel::Info:
            return spdlog::level::info;
        case LogLevel::Warning:
            return spdlog::level::warn;
        case LogLevel::Error:
            return spdlog::level::err;
        case LogLevel::Off:
            break;
    }
    return spdlog::level::off;
}

// driftwood.log.2 becomes .3, .1 becomes .2, `path` itself .1; the oldest goes.
void shiftOldFiles(const std::string& path) {
    namespace fs = std::filesystem;
    // Errors are ignored on purpose: on early runs some or all of the numbered files do not exist
    // yet.
    std::error_code ec;
    fs::remove(path + "." + std::to_string(Log::kOldFilesKept), ec);
    // Counts down so that each target name has been vacated before a file moves to it. Counting up
    // would push .1 over .2 before .2 had moved.
    for (int i = Log::kOldFilesKept - 1; i >= 1; --i)
        fs::rename(path + "." + std::to_string(i), path + "." + std::to_string(i + 1), ec);
    fs::rename(path, path + ".1", ec);
}

// The run's file: fresh at the start, written and flushed line by line (a crash must not lose the
// lines before it), and moved on to .1 when it passes its cap, the run going on in a fresh file
// that starts with the same header.
class RunFileSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    RunFileSink(std::string path, uint64_t cap, std::string header)
        : path_(std::move(path)), cap_(cap), header_(std::move(header)) {
        shiftOldFiles(path_);
        // The "e" closes the file in programs started by exec, so they do not inherit the log.
        file_ = std::fopen(path_.c_str(), "we");
    }
    ~RunFileSink() override {
        if (file_) std::fclose(file_);
    }
    bool isOpen() const { return file_ != nullptr; }

protected:
    // base_sink calls this with its mutex held, so file_ and written_ need no lock of their own.
    void sink_it_(const spdlog::details::log_msg& msg) override {
        if (!file_) return;
        spdlog::memory_buf_t buf;
        formatter_->format(msg, buf);
        // The size is tested before writing, so a line that would cross the cap goes whole into
        // the next file. With a cap of 1000 and 950 written, a 60-byte line makes 1010 and starts
        // a new file. A line longer than the cap is still written in full. A cap of 0 means no
        // limit.
        if (cap_ > 0 && written_ > 0 && written_ + buf.size() > cap_) startAgain(msg);
        // startAgain() may have failed to reopen the file; put() checks for that and drops the
        // line.
        put(buf);
    }
    void flush_() override {
        if (file_) std::fflush(file_);
    }

private:
    void put(const spdlog::memory_buf_t& buf) {
        if (!file_) return;
        std::fwrite(buf.data(), 1, buf.size(), file_);
        std::fflush(file_);
        written_ += buf.size();
    }
    void startAgain(const spdlog::details::log_msg& at) {
        std::fclose(file_);
        // The file is closed before it is renamed, and the count starts at 0 again for the new
        // one.
        shiftOldFiles(path_);
        file_ = std::fopen(path_.c_str(), "we");
        written_ = 0;
        for (const std::string& text :
             {header_, "continued: the log reached " + capText() + ", the earlier lines of this run are in " +
                           std::filesystem::path(path_).filename().string() + ".1"}) {
            // These lines take the time of the message that caused the change, so the stamps stay
            // in order. They go through put() and not log(), which would try to take the mutex
            // already held.
            spdlog::details::log_msg m(at.time, spdlog::source_loc{}, at.logger_name, spdlog::level::info,
                                       text);
            spdlog::memory_buf_t buf;
            formatter_->format(m, buf);
            put(buf);
        }
    }

    std::string capText() const {
        // Whole multiples of 1048576 are shown in MiB: 67108864 gives "64 MiB", while 1500000
        // gives "1500000 bytes".
        return cap_ % (1u << 20) == 0 ? std::to_string(cap_ >> 20) + " MiB" : std::to_string(cap_) + " bytes";
    }

    std::string path_;
    uint64_t cap_;
    std::string header_;
    std::FILE* file_ = nullptr;
    uint64_t written_ = 0;
};

}  // namespace

struct Log::Outputs {
    std::shared_ptr<RunFileSink> file;
    std::shared_ptr<spdlog::sinks::stderr_sink_mt> err = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    spdlog::logger logger{"driftwood"};

    Outputs() {
        // stderr gets the bare text, without a time.
        err->set_pattern("%v");
        logger.sinks().push_back(err);
    }
};

// The match is exact and case-sensitive. "warn" is accepted too, though logLevelName() gives it
// back as "warning".
std::optional<LogLevel> parseLogLevel(std::string_view name) {
    if (name == "debug") return LogLevel::Debug;
    if (name == "info") return LogLevel::Info;
    if (name == "warning" || name == "warn") return LogLevel::Warning;
    if (name == "error") return LogLevel::Error;
    if (name == "off") return LogLevel::Off;
    return std::nullopt;
}

const char* logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
        case LogLevel::Off:
            break;
    }
    return "off";
}

std::string logTimestamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    // Taken from the same instant as the seconds, so the two parts belong together. The remainder
    // is the milliseconds within the second, padded to three digits: 7 becomes ".007".
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[48];
    const size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    std::snprintf(buf + n, sizeof buf - n, ".%03d", static_cast<int>(ms));
    return buf;
}

Log::Log() : out_(std::make_unique<Outputs>()) {
    setVerbose(false);
    setLevel(LogLevel::Info);
}

Log::~Log() {
    // Clears the global path only if it is still this log's own; another Log may have opened its
    // file since.
    if (!path_.empty() && path_ == gCurrentPath) gCurrentPath[0] = '\0';
}

void Log::setVerbose(bool v) {
    verbose_ = v;
    // This is the sink's own level, apart from the logger's. At trace it lets through whatever the
    // logger passes, so setLevel() alone decides what is shown.
    out_->err->set_level(v ? spdlog::level::trace : spdlog::level::off);
}

void Log::setLevel(LogLevel level) {
    level_ = level;
    out_->logger.set_level(toSpd(level));
}

void Log::openFile(const std::string& path, uint64_t capBytes) {
    namespace fs = std::filesystem;
    auto& sinks = out_->logger.sinks();
    // The old sink leaves the logger and is released first, so that its file is closed before the
    // new sink shifts the files.
    if (out_->file) std::erase(sinks, std::static_pointer_cast<spdlog::sinks::sink>(out_->file));
    out_->file.reset();
    char host[256] = {};
    // The last byte of the zeroed buffer is never offered, so a name that is cut short still ends
    // in a null.
    if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    const std::string header = "driftwood " + std::string(gameVersion()) + ", process " +
                               std::to_string(::getpid()) + " on " + (host[0] ? host : "this machine");
    auto file = std::make_shared<RunFileSink>(path, capBytes, header);
    std::error_code ec;
    // Made absolute so that it stays right if the working directory changes. When the file could
    // not be opened the path is empty, and the copy below empties the global buffer with it.
    path_ = file->isOpen() ? fs::absolute(path, ec).string() : "";
    if (path_.size() < sizeof gCurrentPath) std::memcpy(gCurrentPath, path_.c_str(), path_.size() + 1);
    if (!file->isOpen()) return;
    // The pattern and out_->file must be set before note() writes the header: the first gives its
    // format, the second is where it goes.
    file->set_pattern(kFilePattern);
    out_->file = file;
    sinks.push_back(file);
    note(header);
}

const char* Log::currentFilePath() {
    return gCurrentPath;
}

void Log::write(LogLevel level, std::string_view line) {
    // Remembered before the level is tested, so contains() also finds lines that were never
    // printed. The oldest go once there are more than capacity_.
    recent_.emplace_back(line);
    while (recent_.size() > capacity_)
        recent_.pop_front();
    // Relies on LogLevel being declared in rising order of severity, with Off last.
    if (level < level_) return;
    // The game's ordinary lines carry no label, as they always have; the others say what they are.
    const char* label = level == LogLevel::Debug     ? "debug: "
                        : level == LogLevel::Warning ? "warning: "
                        : level == LogLevel::Error   ? "error: "
                                                     : "";
    std::string text = label;
    text += line;
    out_->logger.log(toSpd(level), spdlog::string_view_t(text.data(), text.size()));
}

// Writes at Info, not Debug: these are the game's ordinary lines. trace() is the one for
// LogLevel::Debug.
void Log::debug(std::string_view line) {
    write(LogLevel::Info, line);
}
void Log::trace(std::string_view line) {
    write(LogLevel::Debug, line);
}
void Log::warning(std::string_view line) {
    write(LogLevel::Warning, line);
}
void Log::error(std::string_view line) {
    write(LogLevel::Error, line);
}
void Log::note(std::string_view line) {
    // Without an open file the line is lost; it is not kept for later.
    if (!out_->file) return;
    const spdlog::details::log_msg msg(spdlog::source_loc{}, "driftwood", spdlog::level::info,
                                       spdlog::string_view_t(line.data(), line.size()));
    out_->file->log(msg);
}

// A case-sensitive substring search in the remembered lines only; notes and lines already pushed
// out are not found.
bool Log::contains(std::string_view text) const {
    for (auto& l : recent_)
        if (l.find(text) != std::string::npos) return true;
    return false;
}
