/*
 * Reads files under a size limit and replaces them in two steps. writeTemporary() puts the new
 * bytes in a hidden file beside the target and syncs it; commitTemporary() then renames it over
 * the target, or discardTemporary() drops it. The steps share no state but the name from
 * temporaryFor(), so they must be given the same path. Failures come back as return values with a
 * reason in `error`.
 */
#include "engine/LocalFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace fs = std::filesystem;

namespace localfiles {

namespace {
// A bare file name has no parent; "." keeps its temporary in the working directory.
std::string folderOf(const std::string& path) {
    const fs::path p(path);
    return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

bool endsWith(const std::string& s, std::string_view end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}
}  // namespace

std::optional<std::vector<uint8_t>> readLimited(const std::string& path, size_t maxBytes,
                                                std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::string("cannot open it: ") + std::strerror(errno);
        return std::nullopt;
    }
    // The checks use the open descriptor, not the path, so they hold for the very file that is
    // read even if the name is replaced meanwhile.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "it is not a regular file";
        return std::nullopt;
    }
    if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        error = "it is " + std::to_string(st.st_size) + " bytes, more than " + std::to_string(maxBytes);
        return std::nullopt;
    }
    // The buffer has the size just checked, so a file that grows during the read cannot exceed the
    // limit. An empty file gives an empty vector, which is not a failure.
    std::vector<uint8_t> out(static_cast<size_t>(st.st_size));
    size_t off = 0;
    while (off < out.size()) {
        const ssize_t r = ::read(fd, out.data() + off, out.size() - off);
        // A signal interrupted the call before it read anything; try again.
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            ::close(fd);
            error = std::string("cannot read it: ") + std::strerror(errno);
            return std::nullopt;
        }
        if (r == 0) break;  // it shrank meanwhile: what is there is the file
        off += static_cast<size_t>(r);
    }
    ::close(fd);
    out.resize(off);
    return out;
}

// "saves/a.dat" gives "saves/.a.dat.tmp". Staying in the same folder keeps both names on one file
// system, which rename() needs.
std::string temporaryFor(const std::string& path) {
    const fs::path p(path);
    return (fs::path(folderOf(path)) / ("." + p.filename().string() + ".tmp")).string();
}

bool writeTemporary(const std::string& path, std::span<const uint8_t> bytes, std::string& error,
                    int* errnum) {
    const std::string tmp = temporaryFor(path);
    auto fail = [&](const char* what, int fd) {
        // errno is taken first, because close() and unlink() may change it.
        if (errnum) *errnum = errno;
        error = std::string(what) + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        ::unlink(tmp.c_str());
        return false;
    };
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("open", -1);
    size_t off = 0;
    while (off < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.data() + off, bytes.size() - off);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return fail("write", fd);
        off += static_cast<size_t>(w);
    }
    // The bytes must be on the disk before the rename, or a power cut could leave the final name
    // on an incomplete file.
    if (::fsync(fd) != 0) return fail("fsync", fd);
    // The descriptor is not to be closed a second time after a failed close, hence -1.
    if (::close(fd) != 0) return fail("close", -1);
    return true;
}

bool commitTemporary(const std::string& path, std::string& error, int* errnum) {
    const std::string tmp = temporaryFor(path);
    // rename() swaps the file in one step: a reader sees the old content or the new, never a
    // mixture. On failure the old file is untouched.
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        if (errnum) *errnum = errno;
        error = std::string("rename: ") + std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    // Syncing the folder makes the rename itself durable. It is a best effort: the new file is
    // already in place, so a failure here does not change the result.
    const int dfd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

void discardTemporary(const std::string& path) {
    ::unlink(temporaryFor(path).c_str());
}

// Must not run between a write and its commit in the same folder, as it would take that temporary
// too. A folder that cannot be read gives 0.
int removeStaleTemporaries(const std::string& dir) {
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        // Errors on a single entry have their own code, so they do not end the walk.
        std::error_code fec;
        if (!it->is_regular_file(fec)) continue;
        const std::string name = it->path().filename().string();
        // The length asks for at least one character between the dot and ".tmp": ".a.tmp" has six
        // and matches, ".tmp" itself does not.
        const bool hiddenTmp = name.size() > 5 && name[0] == '.' && endsWith(name, ".tmp");
        if (!hiddenTmp && !endsWith(name, ".bak.tmp")) continue;
        if (fs::remove(it->path(), fec)) ++removed;
    }
    return removed;
}

std::string modificationTime(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return "";
    std::tm tm{};
    if (!::localtime_r(&st.st_mtime, &tm)) return "";
    char buf[32];
    if (std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm) == 0) return "";
    return buf;
}

}  // namespace localfiles
