#include "engine/Prefs.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>

#include "engine/Log.h"

Prefs::~Prefs() {
    close();
}

void Prefs::close() {
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

bool Prefs::openDb(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        close();
        return false;
    }
    sqlite3_busy_timeout(db_, 2000);
    const char* setup =
        "PRAGMA synchronous=FULL;"
        "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value);";
    if (sqlite3_exec(db_, setup, nullptr, nullptr, nullptr) != SQLITE_OK) {
        close();
        return false;
    }
    sqlite3_stmt* st = nullptr;
    bool ok = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK &&
              sqlite3_step(st) == SQLITE_ROW &&
              std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "ok";
    sqlite3_finalize(st);
    if (!ok || !loadAll()) {
        close();
        return false;
    }
    return true;
}

bool Prefs::loadAll() {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM prefs", -1, &st, nullptr) != SQLITE_OK)
        return false;
    values_.clear();
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const char* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const int kind = sqlite3_column_int(st, 1);
        if (!k) continue;
        if (kind == 0)
            values_[k] = sqlite3_column_int(st, 2);
        else if (kind == 1)
            values_[k] = static_cast<float>(sqlite3_column_double(st, 2));
        else {
            const unsigned char* t = sqlite3_column_text(st, 2);
            values_[k] = std::string(t ? reinterpret_cast<const char*>(t) : "");
        }
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

void Prefs::open(const std::string& path, Log* log) {
    close();
    log_ = log;
    path_ = path;
    values_.clear();
    if (openDb(path)) return;
    // Keep the damaged file for inspection and start afresh.
    namespace fs = std::filesystem;
    const auto stamp =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    const std::string aside = path + ".corrupt-" + std::to_string(stamp);
    std::error_code ec;
    fs::rename(path, aside, ec);
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        fs::remove(path + suffix, ec);
    values_.clear();
    const bool fresh = openDb(path);
    if (log_)
        log_->warning("Preferences were damaged and were moved to " + aside +
                      (fresh ? "; starting with defaults" : "; running without a preference file"));
}

int Prefs::getInt(std::string_view key, int def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (auto* v = std::get_if<int>(&it->second)) return *v;
    return def;
}

float Prefs::getFloat(std::string_view key, float def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (auto* v = std::get_if<float>(&it->second)) return *v;
    return def;
}

std::string Prefs::getString(std::string_view key, const std::string& def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (auto* v = std::get_if<std::string>(&it->second)) return *v;
    return def;
}

bool Prefs::hasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void Prefs::setInt(std::string_view key, int v) {
    store(key, v);
}
void Prefs::setFloat(std::string_view key, float v) {
    store(key, v);
}
void Prefs::setString(std::string_view key, std::string_view v) {
    store(key, std::string(v));
}

void Prefs::store(std::string_view key, const Value& v) {
    values_[std::string(key)] = v;
    if (!db_) return;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?, ?, ?)", -1, &st,
                           nullptr) != SQLITE_OK) {
        if (log_) log_->error("Preference write failed: " + std::string(sqlite3_errmsg(db_)));
        return;
    }
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 2, static_cast<int>(v.index()));
    if (auto* i = std::get_if<int>(&v))
        sqlite3_bind_int(st, 3, *i);
    else if (auto* f = std::get_if<float>(&v))
        sqlite3_bind_double(st, 3, *f);
    else {
        const auto& s = std::get<std::string>(v);
        sqlite3_bind_text(st, 3, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    if (sqlite3_step(st) != SQLITE_DONE && log_)
        log_->error("Preference write failed: " + std::string(sqlite3_errmsg(db_)));
    sqlite3_finalize(st);
}

void Prefs::deleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
    if (!db_) return;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "DELETE FROM prefs WHERE key = ?", -1, &st, nullptr) != SQLITE_OK) return;
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_finalize(st);
}

void Prefs::deleteAll() {
    values_.clear();
    if (db_) sqlite3_exec(db_, "DELETE FROM prefs", nullptr, nullptr, nullptr);
}
