#include "engine/Log.h"

Log::~Log() {
    if (file_) std::fclose(file_);
}

void Log::openFile(const std::string& path) {
    if (file_) std::fclose(file_);
    file_ = std::fopen(path.c_str(), "a");
}

void Log::write(const char* level, std::string_view line) {
    recent_.emplace_back(line);
    while (recent_.size() > capacity_)
        recent_.pop_front();
    if (file_) {
        std::fprintf(file_, "%s%.*s\n", level, static_cast<int>(line.size()), line.data());
        std::fflush(file_);
    }
    if (verbose_) std::fprintf(stderr, "%s%.*s\n", level, static_cast<int>(line.size()), line.data());
}

void Log::debug(std::string_view line) {
    write("", line);
}
void Log::warning(std::string_view line) {
    write("warning: ", line);
}
void Log::error(std::string_view line) {
    write("error: ", line);
}

bool Log::contains(std::string_view text) const {
    for (auto& l : recent_)
        if (l.find(text) != std::string::npos) return true;
    return false;
}
