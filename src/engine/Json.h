#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A small JSON value: objects keep their keys in insertion order, as the state dump is read by
// people too. Writing and reading go through nlohmann's JSON library. Numbers are written as they
// always were: whole numbers as integers, the rest to six significant digits (0.1f comes out as
// 0.1, not 0.100000001); not-a-number and infinities as null.
class Json {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };

    Json() = default;
    Json(std::nullptr_t) {}
    Json(bool b) : kind_(Kind::Bool), b_(b) {}
    Json(int v) : kind_(Kind::Number), n_(v), i_(v), isInt_(true) {}
    Json(int64_t v) : kind_(Kind::Number), n_(static_cast<double>(v)), i_(v), isInt_(true) {}
    Json(unsigned v) : kind_(Kind::Number), n_(v), i_(v), isInt_(true) {}
    Json(size_t v)
        : kind_(Kind::Number), n_(static_cast<double>(v)), i_(static_cast<int64_t>(v)), isInt_(true) {}
    Json(float v) : kind_(Kind::Number), n_(v) {}
    Json(double v) : kind_(Kind::Number), n_(v) {}
    Json(const char* s) : kind_(Kind::String), s_(s) {}
    Json(std::string s) : kind_(Kind::String), s_(std::move(s)) {}
    Json(std::string_view s) : kind_(Kind::String), s_(s) {}

    static Json array() {
        Json j;
        j.kind_ = Kind::Array;
        return j;
    }
    static Json object() {
        Json j;
        j.kind_ = Kind::Object;
        return j;
    }

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }
    bool isObject() const { return kind_ == Kind::Object; }
    bool isArray() const { return kind_ == Kind::Array; }
    bool asBool() const { return b_; }
    double asNumber() const { return n_; }
    int asInt() const { return static_cast<int>(n_); }
    const std::string& asString() const { return s_; }

    // Arrays.
    void push(Json v);
    size_t size() const { return kind_ == Kind::Array ? items_.size() : members_.size(); }
    const Json& operator[](size_t i) const { return items_.at(i); }
    const std::vector<Json>& items() const { return items_; }

    // Objects: set keeps the first position of a key.
    Json& set(std::string_view key, Json v);
    Json& operator[](std::string_view key);
    const Json* find(std::string_view key) const;
    bool has(std::string_view key) const { return find(key) != nullptr; }
    const Json& at(std::string_view key) const;
    const std::vector<std::pair<std::string, Json>>& members() const { return members_; }

    // Text that is not UTF-8 is written with U+FFFD in place of each bad byte sequence, so the
    // output is valid JSON whatever a name held.
    std::string dump(int indent = -1) const;
    static std::optional<Json> parse(std::string_view text, std::string* error = nullptr);

private:
    friend struct JsonLibraryBridge;
    Kind kind_ = Kind::Null;
    bool b_ = false;
    double n_ = 0;
    int64_t i_ = 0;  // exact value of a whole number made from an integer
    bool isInt_ = false;
    std::string s_;
    std::vector<Json> items_;
    std::vector<std::pair<std::string, Json>> members_;
};

// `s` as a JSON string literal, quotes included.
std::string jsonEscape(std::string_view s);
