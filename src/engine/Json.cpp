/*
 * Converts between the game's Json tree and nlohmann's ordered_json, and does lookup and editing
 * on the tree itself. Writing copies the whole tree into the library's form and lets the library
 * print it; reading lets the library parse the text, then copies the result back, which can still
 * be refused for its depth. Object members sit in a vector searched from the front, so keys keep
 * their insertion order and a lookup takes time linear in their number.
 */
#include "engine/Json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

using LibJson = nlohmann::ordered_json;

// Between our tree and the library's, which does the writing and the reading.
struct JsonLibraryBridge {
    // Six significant digits, printed by the library: it writes the shortest text that reads back,
    // which for a value already rounded to six digits is those digits.
    static LibJson number(const Json& j) {
        // Integers skip the six-digit rounding: 1234567 made from an int prints unchanged, while
        // 1234567.5 made from a double becomes "1.23457e+06" below and prints as 1234570.
        if (j.isInt_) return j.i_;
        const double n = j.n_;
        if (!std::isfinite(n)) return nullptr;
        // Just under 2^63, since casting a double outside the range of int64_t is undefined;
        // larger whole values stay doubles.
        constexpr double kInt64Range = 9.2e18;
        // Whole values (negative zero included, which reads better as 0) print as integers.
        if (n == std::floor(n) && std::fabs(n) < kInt64Range) return static_cast<int64_t>(n);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.6g", n);
        const double rounded = std::strtod(buf, nullptr);
        // Rounding can itself give a whole value: 2.9999999 becomes "3" and is written as 3, not
        // 3.0.
        if (rounded == std::floor(rounded) && std::fabs(rounded) < kInt64Range)
            return static_cast<int64_t>(rounded);
        return rounded;
    }

    static LibJson toLibrary(const Json& j) {
        switch (j.kind_) {
            case Json::Kind::Null:
                return nullptr;
            case Json::Kind::Bool:
                return j.b_;
            case Json::Kind::Number:
                return number(j);
            case Json::Kind::String:
                return j.s_;
            case Json::Kind::Array: {
                LibJson a = LibJson::array();
                for (const Json& v : j.items_)
                    a.push_back(toLibrary(v));
                return a;
            }
            case Json::Kind::Object: {
                LibJson o = LibJson::object();
                for (const auto& [k, v] : j.members_)
                    o[k] = toLibrary(v);
                return o;
            }
        }
        return nullptr;
    }

    // Deeper documents are refused: nothing the game reads nests like that, and our tree is
    // walked recursively.
    static constexpr int kMaxDepth = 200;

    static bool fromLibrary(const LibJson& l, Json& out, int depth) {
        // The root has depth 0, so a value at depth 201 fails the whole conversion. The false
        // passes up through each level and leaves `out` partly filled, which parse then drops.
        if (depth > kMaxDepth) return false;
        switch (l.type()) {
            case LibJson::value_t::null:
                out = Json();
                return true;
            case LibJson::value_t::boolean:
                out = Json(l.get<bool>());
                return true;
            case LibJson::value_t::number_integer:
                out = Json(l.get<int64_t>());
                return true;
            case LibJson::value_t::number_unsigned:
                // The library's parser gives non-negative integers this type, so a parsed 5 is
                // held as a double, exact up to 2^53; negative ones take the int64_t case above.
                out = Json(static_cast<double>(l.get<uint64_t>()));
                return true;
            case LibJson::value_t::number_float:
                out = Json(l.get<double>());
                return true;
            case LibJson::value_t::string:
                out = Json(l.get<std::string>());
                return true;
            case LibJson::value_t::array:
                out = Json::array();
                for (const LibJson& v : l) {
                    Json item;
                    if (!fromLibrary(v, item, depth + 1)) return false;
                    out.push(std::move(item));
                }
                return true;
            case LibJson::value_t::object:
                out = Json::object();
                for (auto it = l.begin(); it != l.end(); ++it) {
                    Json item;
                    if (!fromLibrary(it.value(), item, depth + 1)) return false;
                    out.set(it.key(), std::move(item));
                }
                return true;
            case LibJson::value_t::binary:
            case LibJson::value_t::discarded:
                // Parsing JSON text yields neither of these, which lets parse report a false as
                // too deep nesting.
                return false;
        }
        return false;
    }
};

void Json::push(Json v) {
    if (kind_ == Kind::Null) kind_ = Kind::Array;
    items_.push_back(std::move(v));
}

// The returned reference points into members_: adding another key to this object may reallocate
// the vector and leave it dangling.
Json& Json::set(std::string_view key, Json v) {
    Json& slot = (*this)[key];
    slot = std::move(v);
    return slot;
}

Json& Json::operator[](std::string_view key) {
    if (kind_ == Kind::Null) kind_ = Kind::Object;
    for (auto& m : members_)
        if (m.first == key) return m.second;
    // A missing key is added with a null value, so even a read through this operator changes the
    // object; find and at leave it as it is.
    members_.emplace_back(std::string(key), Json());
    return members_.back().second;
}

const Json* Json::find(std::string_view key) const {
    for (auto& m : members_)
        if (m.first == key) return &m.second;
    return nullptr;
}

const Json& Json::at(std::string_view key) const {
    // One shared null stands in for a missing key, so lookups can be chained: at("a").at("b") on
    // an empty object gives null.
    static const Json null;
    const Json* j = find(key);
    return j ? *j : null;
}

std::string jsonEscape(std::string_view s) {
    // The library's default handler throws on text that is not UTF-8; `replace` keeps a badly
    // encoded string from ending the dump.
    return LibJson(std::string(s)).dump(-1, ' ', false, LibJson::error_handler_t::replace);
}

std::string Json::dump(int indent) const {
    return JsonLibraryBridge::toLibrary(*this).dump(indent, ' ', false, LibJson::error_handler_t::replace);
}

std::optional<Json> Json::parse(std::string_view text, std::string* error) {
    // Malformed or empty text makes the library throw; that becomes an empty result here. `error`
    // is left untouched on success.
    try {
        const LibJson l = LibJson::parse(text);
        Json out;
        if (!JsonLibraryBridge::fromLibrary(l, out, 0)) {
            if (error) *error = "nested too deeply";
            return std::nullopt;
        }
        return out;
    } catch (const LibJson::exception& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}
