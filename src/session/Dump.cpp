/*
 * Builds a game's state as one JSON object and finds values in it by JSON pointer. Registered
 * sections run in the order they were added and write into a shared root, so several can fill the
 * same key. A pointer lookup takes the first token as the top-level key, runs only the sections
 * known to write it and walks the result. Which sections those are is remembered as indices into
 * the section list, so all sections must be registered before the first lookup.
 */
#include "session/Dump.h"

#include <charconv>
#include <optional>

// Names are not checked for duplicates or used to find a section; two may both be called "time".
void DumpRegistry::add(std::string name, DumpSection fn) {
    sections_.emplace_back(std::move(name), std::move(fn));
}

Json DumpRegistry::build(GameSession& s) const {
    Json root = Json::object();
    for (auto& [name, fn] : sections_)
        fn(s, root);
    return root;
}

Json DumpRegistry::buildKey(GameSession& s, const std::string& key) const {
    auto it = writers_.find(key);
    if (it == writers_.end()) {
        std::vector<size_t> idx;
        for (size_t i = 0; i < sections_.size(); ++i) {
            // Each section gets an empty object of its own, so a key found there can only come
            // from that section.
            Json alone = Json::object();
            sections_[i].second(s, alone);
            if (alone.has(key)) idx.push_back(i);
        }
        // A key nobody writes yet (a section that leaves it out in this state) is looked for again.
        if (idx.empty()) return Json::object();
        it = writers_.emplace(key, std::move(idx)).first;
    }
    // The result may hold more than the key asked for, because a section writes all its keys
    // whenever it runs.
    Json root = Json::object();
    for (size_t i : it->second)
        sections_[i].second(s, root);
    return root;
}

DumpRegistry& DumpRegistry::instance() {
    static DumpRegistry r = [] {
        DumpRegistry reg;
        registerAllDumpSections(reg);
        return reg;
    }();
    return r;
}

Json vec3Json(float x, float y, float z) {
    Json a = Json::array();
    a.push(Json(x));
    a.push(Json(y));
    a.push(Json(z));
    return a;
}

namespace {

// The pointer's tokens with "~1" and "~0" undone; nothing when it does not start with '/'.
std::optional<std::vector<std::string>> pointerTokens(const std::string& pointer) {
    if (pointer.empty() || pointer[0] != '/') return std::nullopt;
    std::vector<std::string> out;
    std::string cur;
    // Runs one step past the end so that the last token is stored as well: "/raft/count" gives
    // "raft" and "count", and "/" gives one empty token.
    for (size_t i = 1; i <= pointer.size(); ++i) {
        if (i == pointer.size() || pointer[i] == '/') {
            out.push_back(std::move(cur));
            cur.clear();
        } else if (pointer[i] == '~' && i + 1 < pointer.size() &&
                   (pointer[i + 1] == '0' || pointer[i + 1] == '1')) {
            // Decoding in a single pass keeps "~01" as "~1"; replacing in two passes could turn it
            // into a slash.
            cur += pointer[++i] == '0' ? '~' : '/';
        } else {
            cur += pointer[i];
        }
    }
    return out;
}

}  // namespace

// The result points into root and is valid only while root lives unchanged.
const Json* jsonAtPointer(const Json& root, const std::string& pointer) {
    auto tokens = pointerTokens(pointer);
    if (!tokens) return nullptr;
    const Json* at = &root;
    for (const std::string& t : *tokens) {
        if (at->isObject()) {
            at = at->find(t);
        } else if (at->isArray()) {
            size_t i = 0;
            // The whole token must be a number: "1x" stops early and "-1" does not parse as
            // unsigned, so both lead nowhere.
            const auto r = std::from_chars(t.data(), t.data() + t.size(), i);
            if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size() || i >= at->size())
                return nullptr;
            at = &(*at)[i];
        } else {
            return nullptr;
        }
        if (!at) return nullptr;
    }
    return at;
}

Json dumpAtPointer(GameSession& s, const std::string& pointer) {
    auto tokens = pointerTokens(pointer);
    if (!tokens || tokens->empty()) return Json();
    const Json root = DumpRegistry::instance().buildKey(s, tokens->front());
    const Json* v = jsonAtPointer(root, pointer);
    // Copies the value out, since root ends with this function.
    return v ? *v : Json();
}
