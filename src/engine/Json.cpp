#include "engine/Json.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

void Json::push(Json v) {
    if (kind_ == Kind::Null) kind_ = Kind::Array;
    items_.push_back(std::move(v));
}

Json& Json::set(std::string_view key, Json v) {
    Json& slot = (*this)[key];
    slot = std::move(v);
    return slot;
}

Json& Json::operator[](std::string_view key) {
    if (kind_ == Kind::Null) kind_ = Kind::Object;
    for (auto& m : members_)
        if (m.first == key) return m.second;
    members_.emplace_back(std::string(key), Json());
    return members_.back().second;
}

const Json* Json::find(std::string_view key) const {
    for (auto& m : members_)
        if (m.first == key) return &m.second;
    return nullptr;
}

const Json& Json::at(std::string_view key) const {
    static const Json null;
    const Json* j = find(key);
    return j ? *j : null;
}

std::string jsonEscape(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    out += '"';
    for (unsigned char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
    return out;
}

static void newline(std::string& out, int indent, int depth) {
    if (indent < 0) return;
    out += '\n';
    out.append(static_cast<size_t>(indent * depth), ' ');
}

void Json::dumpTo(std::string& out, int indent, int depth) const {
    switch (kind_) {
        case Kind::Null:
            out += "null";
            break;
        case Kind::Bool:
            out += b_ ? "true" : "false";
            break;
        case Kind::Number: {
            if (!std::isfinite(n_)) {
                out += "null";
            } else if (isInt_ || (n_ == std::floor(n_) && std::fabs(n_) < 1e15)) {
                char buf[32];
                std::snprintf(buf, sizeof buf, "%.0f", n_);
                out += buf;
            } else {
                char buf[32];
                std::snprintf(buf, sizeof buf, "%.6g", n_);
                out += buf;
            }
            break;
        }
        case Kind::String:
            out += jsonEscape(s_);
            break;
        case Kind::Array: {
            out += '[';
            for (size_t i = 0; i < items_.size(); ++i) {
                if (i) out += ',';
                newline(out, indent, depth + 1);
                items_[i].dumpTo(out, indent, depth + 1);
            }
            if (!items_.empty()) newline(out, indent, depth);
            out += ']';
            break;
        }
        case Kind::Object: {
            out += '{';
            for (size_t i = 0; i < members_.size(); ++i) {
                if (i) out += ',';
                newline(out, indent, depth + 1);
                out += jsonEscape(members_[i].first);
                out += indent >= 0 ? ": " : ":";
                members_[i].second.dumpTo(out, indent, depth + 1);
            }
            if (!members_.empty()) newline(out, indent, depth);
            out += '}';
            break;
        }
    }
}

std::string Json::dump(int indent) const {
    std::string out;
    dumpTo(out, indent, 0);
    return out;
}

namespace {
struct Parser {
    std::string_view t;
    size_t i = 0;
    int depth = 0;
    void ws() {
        while (i < t.size() && (t[i] == ' ' || t[i] == '\n' || t[i] == '\r' || t[i] == '\t'))
            ++i;
    }
    [[noreturn]] void fail(const char* m) {
        throw std::runtime_error(std::string(m) + " at " + std::to_string(i));
    }
    bool lit(std::string_view w) {
        if (t.substr(i, w.size()) == w) {
            i += w.size();
            return true;
        }
        return false;
    }
    static void utf8(std::string& o, unsigned cp) {
        if (cp < 0x80)
            o += static_cast<char>(cp);
        else if (cp < 0x800) {
            o += static_cast<char>(0xC0 | (cp >> 6));
            o += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            o += static_cast<char>(0xE0 | (cp >> 12));
            o += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            o += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            o += static_cast<char>(0xF0 | (cp >> 18));
            o += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            o += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            o += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    unsigned hex4() {
        if (i + 4 > t.size()) fail("bad escape");
        unsigned v = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = t[i++];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= static_cast<unsigned>(c - 'A' + 10);
            else
                fail("bad escape");
        }
        return v;
    }
    std::string str() {
        if (t[i] != '"') fail("expected string");
        ++i;
        std::string o;
        while (true) {
            if (i >= t.size()) fail("unterminated string");
            const char c = t[i++];
            if (c == '"') break;
            if (c != '\\') {
                o += c;
                continue;
            }
            if (i >= t.size()) fail("bad escape");
            const char e = t[i++];
            switch (e) {
                case 'n':
                    o += '\n';
                    break;
                case 't':
                    o += '\t';
                    break;
                case 'r':
                    o += '\r';
                    break;
                case 'b':
                    o += '\b';
                    break;
                case 'f':
                    o += '\f';
                    break;
                case 'u': {
                    unsigned cp = hex4();
                    if (cp >= 0xD800 && cp < 0xDC00 && lit("\\u")) {
                        const unsigned lo = hex4();
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                    }
                    utf8(o, cp);
                    break;
                }
                default:
                    o += e;
            }
        }
        return o;
    }
    Json value() {
        if (++depth > 200) fail("too deep");
        ws();
        if (i >= t.size()) fail("unexpected end");
        Json out;
        const char c = t[i];
        if (c == '{') {
            ++i;
            out = Json::object();
            ws();
            if (i < t.size() && t[i] == '}') {
                ++i;
            } else {
                while (true) {
                    ws();
                    if (i >= t.size()) fail("unexpected end");
                    std::string k = str();
                    ws();
                    if (i >= t.size() || t[i] != ':') fail("expected :");
                    ++i;
                    out.set(k, value());
                    ws();
                    if (i < t.size() && t[i] == ',') {
                        ++i;
                        continue;
                    }
                    if (i < t.size() && t[i] == '}') {
                        ++i;
                        break;
                    }
                    fail("expected , or }");
                }
            }
        } else if (c == '[') {
            ++i;
            out = Json::array();
            ws();
            if (i < t.size() && t[i] == ']') {
                ++i;
            } else {
                while (true) {
                    out.push(value());
                    ws();
                    if (i < t.size() && t[i] == ',') {
                        ++i;
                        continue;
                    }
                    if (i < t.size() && t[i] == ']') {
                        ++i;
                        break;
                    }
                    fail("expected , or ]");
                }
            }
        } else if (c == '"') {
            out = Json(str());
        } else if (lit("true")) {
            out = Json(true);
        } else if (lit("false")) {
            out = Json(false);
        } else if (lit("null")) {
            out = Json();
        } else {
            const size_t s = i;
            while (i < t.size() && (std::isdigit(static_cast<unsigned char>(t[i])) || t[i] == '-' ||
                                    t[i] == '+' || t[i] == '.' || t[i] == 'e' || t[i] == 'E'))
                ++i;
            if (s == i) fail("unexpected character");
            out = Json(std::stod(std::string(t.substr(s, i - s))));
        }
        --depth;
        return out;
    }
};
}  // namespace

std::optional<Json> Json::parse(std::string_view text, std::string* error) {
    try {
        Parser p{text};
        Json v = p.value();
        p.ws();
        if (p.i != text.size()) p.fail("trailing characters");
        return v;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}
