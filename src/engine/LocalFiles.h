#pragma once
// Reading and replacing the game's own files in the data directory with the care they need: a
// size limit on every read (a huge or endless file is refused before a byte of it is held in
// memory), a write that is on the disk before it replaces anything, and the clean-up of the
// temporary files a killed game leaves behind.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace localfiles {

// The whole file when it is a regular file of at most maxBytes; otherwise nothing, with a plain
// reason in `error` ("... is 3221225472 bytes, more than 67108864").
std::optional<std::vector<uint8_t>> readLimited(const std::string& path, size_t maxBytes, std::string& error);

// The temporary file a replacement of `path` is written to first (hidden, in the same folder).
std::string temporaryFor(const std::string& path);

// Writes `bytes` to temporaryFor(path) and syncs it; the file is not yet in place. False (with
// the reason, and the system's error number in `errnum`) when it could not be written whole;
// nothing is left behind then.
bool writeTemporary(const std::string& path, std::span<const uint8_t> bytes, std::string& error,
                    int* errnum = nullptr);
// Renames the temporary over `path` and syncs the folder.
bool commitTemporary(const std::string& path, std::string& error, int* errnum = nullptr);
void discardTemporary(const std::string& path);

// Removes the temporary files of interrupted writes in `dir` (hidden names ending in ".tmp", and
// names ending in ".bak.tmp"); returns how many went.
int removeStaleTemporaries(const std::string& dir);

// The last change of a file as local time "YYYY-MM-DD HH:MM"; empty when unknown.
std::string modificationTime(const std::string& path);

}  // namespace localfiles
