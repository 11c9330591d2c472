/*
 * Answers reads from the map values_, while a write goes into both values_ and pending_ and
 * flush() then moves pending_ to an SQLite table entry by entry. What cannot be stored stays in
 * pending_ for the next write or retryUnsavedWrites(). open() picks the mode: a loaded store, a
 * locked one that later calls try again to read through ensureLoaded(), or memory alone when db_
 * is null. The const getters may perform that late read, which is why the maps are mutable.
 */
#include "engine/Prefs.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>

#include "engine/Log.h"

namespace {

bool isBusy(int rc) {
    // Extended SQLite codes keep the primary code in the low byte: SQLITE_BUSY_SNAPSHOT is 517,
    // and 517 & 0xFF is 5, SQLITE_BUSY.
    const int primary = rc & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool isDamage(int rc) {
    const int primary = rc & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Runs `sql` (one statement) and returns the first column of its first row.
int firstText(sqlite3* db, const char* sql, std::string& out) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(st, 0);
        // Copied here because the text belongs to the statement and goes away with
        // sqlite3_finalize.
        out = t ? reinterpret_cast<const char*>(t) : "";
    }
    sqlite3_finalize(st);
    return rc;
}

}  // namespace

Prefs::~Prefs() {
    close();
}

void Prefs::close() {
    // A null db_ is what puts flush() into memory mode; values_ stays readable after closing.
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

void Prefs::warn(const std::string& text) const {
    if (log_) log_->warning(text);
}

// Unless sqlite3_open_v2 itself fails, db_ stays open whatever the result, so a Busy store can be
// read later through the same handle. For the other failures the caller closes it.
Prefs::OpenResult Prefs::openDb(const std::string& path, std::string& error) {
    int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto result = [&](int code, OpenResult otherwise) {
        // A failed open usually still yields a handle that holds the message, so it is read before
        // close(). The lock test comes first: a lock met during the integrity check is Busy,
        // although that step passes Damaged as its fallback.
        error = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
        if (isBusy(code)) return OpenResult::Busy;
        if (isDamage(code)) return OpenResult::Damaged;
        return otherwise;
    };
    if (rc != SQLITE_OK) {
        const OpenResult r = result(rc, OpenResult::CannotOpen);
        close();
        return r;
    }
    sqlite3_busy_timeout(db_, openBusyTimeoutMs);
    // SQLite touches the file lazily, so a lock or a file that is no database tends to show up
    // here rather than at the open.
    rc = sqlite3_exec(
        db_,
        "PRAGMA synchronous=FULL;"
        "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value);",
        nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return result(rc, OpenResult::CannotOpen);
    // The full check: the quick one passes a file whose index disagrees with its table, and every
    // write to such a file fails.
    std::string verdict;
    rc = firstText(db_, "PRAGMA integrity_check", verdict);
    if (rc != SQLITE_ROW) return result(rc, OpenResult::Damaged);
    if (verdict != "ok") {
        error = verdict;
        // What the table still holds is worth saving.
        loadAll();
        return OpenResult::Damaged;
    }
    rc = loadAll();
    if (rc != SQLITE_DONE) return result(rc, OpenResult::Damaged);
    sqlite3_busy_timeout(db_, kWriteBusyTimeoutMs);
    return OpenResult::Ok;
}

// Rows are collected in a local map and merged at the end. With fileWins a read that breaks off
// halfway changes nothing; without it the rows read so far are kept, which is what salvages a
// damaged file.
int Prefs::loadAll(bool fileWins) const {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM prefs", -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    std::map<std::string, Value, std::less<>> read;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const char* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const int kind = sqlite3_column_int(st, 1);
        if (!k) continue;
        // kind is the index of the alternative in Value, as writeOne stores it (0 int, 1 float,
        // otherwise string), so reordering the variant would misread existing files.
        if (kind == 0)
            read[k] = sqlite3_column_int(st, 2);
        else if (kind == 1)
            read[k] = static_cast<float>(sqlite3_column_double(st, 2));
        else {
            const unsigned char* t = sqlite3_column_text(st, 2);
            read[k] = std::string(t ? reinterpret_cast<const char*>(t) : "");
        }
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE && fileWins) return rc;
    for (auto& [k, v] : read) {
        if (fileWins) {
            // A write made while the file could not be read started from a default (gold 0 plus
            // what was earned): the file's value is the true one.
            pending_.erase(k);
            reported_.erase(k);
            values_[k] = std::move(v);
        } else {
            values_.try_emplace(k, std::move(v));
        }
    }
    return rc;
}

// Costs one test once loaded. Before that, each call makes one attempt at the whole table, and on
// failure the caller works with what values_ holds so far.
bool Prefs::ensureLoaded() const {
    if (loaded_) return true;
    if (!db_) return false;
    // In play a lock is tried, not waited for.
    if (loadAll(true) != SQLITE_DONE) return false;
    loaded_ = true;
    sqlite3_busy_timeout(db_, kWriteBusyTimeoutMs);
    if (log_) log_->debug("Preferences at " + path_ + " were read now that no other program holds them");
    return true;
}

void Prefs::open(const std::string& path, Log* log) {
    close();
    log_ = log;
    path_ = path;
    values_.clear();
    pending_.clear();
    reported_.clear();
    loaded_ = true;
    std::string error;
    switch (openDb(path, error)) {
        case OpenResult::Ok:
            return;
        case OpenResult::Busy:
            // Another program holds the file: it is not damaged, and is read once it is free.
            values_.clear();
            loaded_ = false;
            // With no wait, the read attempts made by later getters and setters return at once
            // while the lock lasts.
            if (db_) sqlite3_busy_timeout(db_, 0);
            warn("Preferences at " + path + " are locked by another program (" + error +
                 "); they are read as soon as it lets go");
            return;
        case OpenResult::CannotOpen:
            close();
            values_.clear();
            warn("Preferences cannot be stored at " + path + " (" + error + "); they last for this run only");
            return;
        case OpenResult::Damaged:
            break;
    }
    // Keep the damaged file for inspection and start afresh with what could still be read.
    const auto salvaged = values_;
    // The handle has to go before the rename: an open file may refuse to move, or the connection
    // would follow it to the new name.
    close();
    namespace fs = std::filesystem;
    const auto stamp =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    const std::string aside = path + ".corrupt-" + std::to_string(stamp);
    std::error_code ec;
    fs::rename(path, aside, ec);
    // SQLite finds these side files by the database's name, so leftovers would be taken as
    // belonging to the fresh file.
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        fs::remove(path + suffix, ec);
    values_.clear();
    std::string freshError;
    const bool fresh = openDb(path, freshError) == OpenResult::Ok;
    if (!fresh) close();
    // Queued as ordinary writes so that flush() stores them in the new file. Without a file
    // flush() empties pending_, and the values live on in values_.
    for (const auto& [k, v] : salvaged) {
        values_[k] = v;
        pending_[k] = v;
    }
    flush();
    warn("Preferences were damaged (" + error + ") and were moved to " + aside + "; " +
         std::to_string(salvaged.size()) + " values were saved from it" +
         (fresh ? "" : "; running without a preference file"));
}

// A value of another type counts as absent and is not converted: after setFloat("x", 2.5f),
// getInt("x", 7) returns 7.
int Prefs::getInt(std::string_view key, int def) const {
    ensureLoaded();
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (auto* v = std::get_if<int>(&it->second)) return *v;
    return def;
}

float Prefs::getFloat(std::string_view key, float def) const {
    ensureLoaded();
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (auto* v = std::get_if<float>(&it->second)) return *v;
    return def;
}

std::string Prefs::getString(std::string_view key, const std::string& def) const {
    ensureLoaded();
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (auto* v = std::get_if<std::string>(&it->second)) return *v;
    return def;
}

bool Prefs::hasKey(std::string_view key) const {
    ensureLoaded();
    return values_.find(key) != values_.end();
}

void Prefs::setInt(std::string_view key, int v) {
    // Tried before the new value is recorded, because a late load lets the file's value replace a
    // key that is still in pending_.
    ensureLoaded();
    values_[std::string(key)] = v;
    pending_[std::string(key)] = Value(v);
    flush();
}
void Prefs::setFloat(std::string_view key, float v) {
    ensureLoaded();
    values_[std::string(key)] = v;
    pending_[std::string(key)] = Value(v);
    flush();
}
void Prefs::setString(std::string_view key, std::string_view v) {
    ensureLoaded();
    values_[std::string(key)] = std::string(v);
    pending_[std::string(key)] = Value(std::string(v));
    flush();
}

void Prefs::deleteKey(std::string_view key) {
    ensureLoaded();
    auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
    // The empty optional makes writeOne delete the row. It is queued even if values_ lacks the
    // key, as deleting an absent row succeeds.
    pending_[std::string(key)] = std::nullopt;
    flush();
}

void Prefs::deleteAll() {
    values_.clear();
    // Waiting writes go too, or the next flush would store them into the emptied table.
    pending_.clear();
    if (db_ && sqlite3_exec(db_, "DELETE FROM prefs", nullptr, nullptr, nullptr) != SQLITE_OK)
        warn("Preferences could not be cleared: " + std::string(sqlite3_errmsg(db_)));
}

bool Prefs::writeOne(std::string_view key, const std::optional<Value>& v, std::string& error) {
    sqlite3_stmt* st = nullptr;
    const char* sql = v ? "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?, ?, ?)"
                        : "DELETE FROM prefs WHERE key = ?";
    if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    // A string_view need not end in a zero, so the length is passed; SQLITE_TRANSIENT makes SQLite
    // take its own copy.
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (v) {
        sqlite3_bind_int(st, 2, static_cast<int>(v->index()));
        if (auto* i = std::get_if<int>(&*v))
            sqlite3_bind_int(st, 3, *i);
        else if (auto* f = std::get_if<float>(&*v))
            sqlite3_bind_double(st, 3, *f);
        else {
            const auto& s = std::get<std::string>(*v);
            sqlite3_bind_text(st, 3, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        }
    }
    const bool ok = sqlite3_step(st) == SQLITE_DONE;
    if (!ok) error = sqlite3_errmsg(db_);
    sqlite3_finalize(st);
    return ok;
}

void Prefs::flush() {
    // Without a file (in memory, or none could be opened) there is nothing to store into.
    if (!db_) {
        pending_.clear();
        return;
    }
    // A store still locked since the start is not written to before its values are read: a key
    // written now would be stored and the older ones lost.
    std::string error = "the file is locked by another program";
    // Taken before the loop removes keys from reported_, so that one warning covers a whole run of
    // failures.
    const bool wasClean = reported_.empty();
    if (ensureLoaded()) {
        // Stops at the first failure. With a, b and c waiting and b failing, a is stored while b
        // and c both stay and are reported, though c was not tried.
        for (auto it = pending_.begin(); it != pending_.end();) {
            if (!writeOne(it->first, it->second, error)) break;
            reported_.erase(it->first);
            it = pending_.erase(it);
        }
    }
    if (pending_.empty()) {
        if (!wasClean && log_) log_->debug("Preferences are stored again");
        reported_.clear();
        return;
    }
    if (wasClean) warn("Preference write failed: " + error + "; it is kept and tried again");
    for (const auto& [k, v] : pending_) {
        // A key already in reported_ is skipped; storing it removes it there, so a later failure
        // is announced again.
        if (!reported_.try_emplace(k, true).second) continue;
        if (onWriteFailed_) onWriteFailed_(k);
    }
}

bool Prefs::retryUnsavedWrites() {
    // An unread store is flushed even with nothing waiting, since flush() also attempts the read.
    if (!pending_.empty() || !loaded_) flush();
    return pending_.empty() && loaded_;
}
