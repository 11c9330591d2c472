#pragma once
#include <map>
#include <string>
#include <string_view>
#include <variant>

class Log;
struct sqlite3;

// The persistent key-value preference store: typed int, float and string values in an SQLite
// file. Every write is committed at once. A key never written reads as 0, 0.0 or "".
class Prefs {
public:
    using Value = std::variant<int, float, std::string>;

    Prefs() = default;
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;
    ~Prefs();

    // Opens (or creates) the store. A damaged file is moved aside and a fresh store started,
    // with one log line; the game goes on either way. Without open() the store lives in memory.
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

private:
    void store(std::string_view key, const Value& v);
    bool openDb(const std::string& path);
    bool loadAll();

    std::map<std::string, Value, std::less<>> values_;
    sqlite3* db_ = nullptr;
    std::string path_;
    Log* log_ = nullptr;
};
