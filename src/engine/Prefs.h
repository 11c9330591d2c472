#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

class Log;
struct sqlite3;

// The persistent key-value preference store: typed int, float and string values in an SQLite
// file. Every write is committed at once. A key never written reads as 0, 0.0 or "".
//
// The gold purse lives here, so nothing is thrown away on a guess: a store that another process
// holds locked is waited for (SQLite's busy timeout) and read later, never taken for damaged; only
// a file that fails the full integrity check is moved aside, and what could still be read from it
// goes into the fresh store. A write that cannot be stored is kept and retried.
class Prefs {
public:
    using Value = std::variant<int, float, std::string>;

    Prefs() = default;
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;
    ~Prefs();

    // Opens (or creates) the store; the game goes on whatever happens, with one log line when
    // something is wrong. Without open() the store lives in memory.
    void open(const std::string& path, Log* log);
    void close();

    int getInt(std::string_view key, int def = 0) const;
    float getFloat(std::string_view key, float def = 0.f) const;
    std::string getString(std::string_view key, const std::string& def = "") const;
    void setInt(std::string_view key, int v);
    void setFloat(std::string_view key, float v);
    void setString(std::string_view key, std::string_view v);
    bool hasKey(std::string_view key) const;
    void deleteKey(std::string_view key);
    void deleteAll();
    const std::map<std::string, Value, std::less<>>& all() const { return values_; }
    const std::string& path() const { return path_; }

    // Writes that could not be stored yet (the file locked, the disk full, ...), by key.
    bool hasUnsavedWrites() const { return !pending_.empty(); }
    bool isUnsaved(std::string_view key) const { return pending_.find(key) != pending_.end(); }
    // Reads a store that was locked at open and stores what is waiting; true when nothing waits.
    bool retryUnsavedWrites();
    // Called once for a key each time a write of it fails after having been stored (or at its first
    // failure), so that the player can be told.
    void setWriteFailureHandler(std::function<void(const std::string& key)> h) {
        onWriteFailed_ = std::move(h);
    }
    // Milliseconds SQLite waits for a lock: long at start-up, where the values are read; short in
    // play, where the main thread waits (a write that gives up waits for the next retry instead).
    static constexpr int kOpenBusyTimeoutMs = 5000;
    static constexpr int kWriteBusyTimeoutMs = 200;
    // The start-up wait for a lock (tests shorten it).
    int openBusyTimeoutMs = kOpenBusyTimeoutMs;

private:
    enum class OpenResult { Ok, Busy, Damaged, CannotOpen };
    OpenResult openDb(const std::string& path, std::string& error);
    // SQLITE_DONE when every row was read into values_. With fileWins, the file's value replaces
    // one written meanwhile (and that write is dropped).
    int loadAll(bool fileWins = false) const;
    // Reads the file if that could not be done at open; true once its values are in.
    bool ensureLoaded() const;
    bool writeOne(std::string_view key, const std::optional<Value>& v, std::string& error);
    void flush();
    void warn(const std::string& text) const;

    mutable std::map<std::string, Value, std::less<>> values_;
    // Writes still to be stored; a missing value means the key is to be deleted.
    mutable std::map<std::string, std::optional<Value>, std::less<>> pending_;
    sqlite3* db_ = nullptr;
    // The file's values are in values_ (false while the store was locked at open).
    mutable bool loaded_ = true;
    std::string path_;
    Log* log_ = nullptr;
    std::function<void(const std::string&)> onWriteFailed_;
    // Keys whose failure was reported and not yet stored.
    mutable std::map<std::string, bool, std::less<>> reported_;
};
