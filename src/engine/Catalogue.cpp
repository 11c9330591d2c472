/*
 * Loads message pairs and looks texts up by their original wording. Loading goes through add,
 * which files an original either as an exact entry or, when it has placeholders, as a template
 * split into fixed parts. A lookup tries exact entries, then the memos of earlier results and
 * misses, then the templates, and last the single lines of the text. Template pieces and lines go
 * back through the same lookup, so they are translated by the same rules.
 */
#include "engine/Catalogue.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {
// Reads four bytes at any alignment, reversing them on request: 0x12345678 becomes 0x78563412.
// Past the end it gives 0, so a truncated header reads as zeros instead of overrunning the buffer.
uint32_t word(std::string_view b, size_t at, bool swap) {
    if (at + 4 > b.size()) return 0;
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    if (swap) v = (v >> 24) | ((v >> 8) & 0xff00u) | ((v << 8) & 0xff0000u) | (v << 24);
    return v;
}
}  // namespace

bool Catalogue::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        clear();
        return false;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return loadBytes(bytes);
}

bool Catalogue::loadBytes(std::string_view b) {
    clear();
    const uint32_t magic = word(b, 0, false);
    bool swap = false;
    // This constant is the other one with its bytes reversed: the file was written in the opposite
    // byte order, so every later word needs swapping.
    if (magic == 0xde120495u)
        swap = true;
    else if (magic != 0x950412deu)
        return false;
    const uint32_t n = word(b, 8, swap);
    const uint32_t origs = word(b, 12, swap);
    const uint32_t trans = word(b, 16, swap);
    // A table entry is eight bytes, length then offset: with a table at 28, entry 2 has its length
    // at 44 and its offset at 48. The sums are 64-bit so that large values cannot wrap round and
    // pass the bounds check.
    auto str = [&](uint32_t table, uint32_t i, std::string& out) {
        const uint64_t len = word(b, table + 8ull * i, swap);
        const uint64_t off = word(b, table + 8ull * i + 4, swap);
        if (off + len > b.size()) return false;
        out.assign(b.data() + off, static_cast<size_t>(len));
        return true;
    };
    for (uint32_t i = 0; i < n; ++i) {
        std::string o, t;
        if (!str(origs, i, o) || !str(trans, i, t)) {
            // Entries added before the bad one are dropped too, so a failed load never leaves half
            // a catalogue.
            clear();
            return false;
        }
        if (o.empty() || t.empty()) continue;  // the header, and entries not yet translated
        add(std::move(o), std::move(t));
    }
    return true;
}

// Splits the original at its braces: "你需要 {list}" gives the literals "你需要 " and "" and the name
// "list". A brace that is never closed stays ordinary text. A repeated exact original replaces the
// earlier translation.
void Catalogue::add(std::string original, std::string translation) {
    Template t;
    size_t at = 0;
    std::string lit;
    while (at < original.size()) {
        const size_t open = original.find('{', at);
        const size_t close = open == std::string::npos ? open : original.find('}', open);
        if (close == std::string::npos) break;
        t.literals.push_back(original.substr(at, open - at));
        t.names.push_back(original.substr(open + 1, close - open - 1));
        at = close + 1;
    }
    if (t.names.empty()) {
        exact_[std::move(original)] = std::move(translation);
        return;
    }
    t.literals.push_back(original.substr(at));
    t.translation = std::move(translation);
    // The catalogue's order is the compiler's (sorted), so the most specific template (the most
    // fixed text) is tried first: "你需要 {list}" before "{n} {item}".
    auto fixed = [](const Template& x) {
        size_t n = 0;
        for (const std::string& l : x.literals)
            n += l.size();
        return n;
    };
    const size_t mine = fixed(t);
    // Stops at the first template with strictly less fixed text, so equal ones keep the order they
    // were added in.
    const auto at2 = std::find_if(templates_.begin(), templates_.end(),
                                  [&](const Template& o) { return fixed(o) < mine; });
    templates_.insert(at2, std::move(t));
}

void Catalogue::clear() {
    exact_.clear();
    templates_.clear();
    composed_.clear();
    misses_.clear();
}

// The first literal is tied to the start of the text and the last to its end; those between match
// at their earliest occurrence. "{n} {item}" on "3 red apples" gives "3" and "red apples".
bool Catalogue::matchTemplate(const Template& t, std::string_view text,
                              std::vector<std::string>& pieces) const {
    pieces.clear();
    const std::string& first = t.literals.front();
    if (text.substr(0, first.size()) != first) return false;
    size_t at = first.size();
    for (size_t i = 0; i < t.names.size(); ++i) {
        const std::string& next = t.literals[i + 1];
        const bool last = i + 1 == t.names.size();
        size_t end;
        if (last) {
            if (text.size() < at + next.size() || text.substr(text.size() - next.size()) != next)
                return false;
            end = text.size() - next.size();
        } else if (next.empty()) {
            return false;  // two placeholders side by side cannot be told apart
        } else {
            end = text.find(next, at);
            if (end == std::string_view::npos) return false;
        }
        if (end < at) return false;
        // A piece is never more than a line: a text of several lines is otherwise read line by line.
        if (text.substr(at, end - at).find('\n') != std::string_view::npos) return false;
        pieces.emplace_back(text.substr(at, end - at));
        at = end + next.size();
    }
    return true;
}

// The result points into one of the maps. A composed one lasts only until a later lookup empties
// the memo, so copy it to keep it.
const std::string* Catalogue::find(std::string_view text) const {
    if (text.empty()) return nullptr;
    const std::string key(text);
    if (auto it = exact_.find(key); it != exact_.end()) return &it->second;
    if (auto it = composed_.find(key); it != composed_.end()) return &it->second;
    if (misses_.count(key)) return nullptr;
    std::string out;
    bool found = false;
    std::vector<std::string> pieces;
    for (const Template& t : templates_) {
        if (!matchTemplate(t, text, pieces)) continue;
        out = t.translation;
        for (size_t i = 0; i < t.names.size(); ++i) {
            const std::string mark = "{" + t.names[i] + "}";
            const std::string value = translate(pieces[i]);
            // The search resumes after the inserted value, so a value that itself contains the
            // mark is not replaced again.
            for (size_t p = out.find(mark); p != std::string::npos; p = out.find(mark, p + value.size()))
                out.replace(p, mark.size(), value);
        }
        found = true;
        break;
    }
    if (!found && key.find('\n') != std::string::npos) {
        // Each line on its own: notifications join several texts.
        size_t at = 0;
        while (true) {
            const size_t nl = key.find('\n', at);
            const std::string_view line =
                std::string_view(key).substr(at, nl == std::string::npos ? nl : nl - at);
            const std::string* t = find(line);
            // One translated line is enough for a result; the others are kept as they are. The
            // text is copied at once because the next lookup may empty the memo it points into.
            if (t) found = true;
            out += t ? *t : std::string(line);
            if (nl == std::string::npos) break;
            out += '\n';
            at = nl + 1;
        }
    }
    if (!found) {
        // Bounds the memory that ever-changing texts can take; a forgotten miss is simply searched
        // again.
        if (misses_.size() > 4096) misses_.clear();
        misses_.insert(key);
        return nullptr;
    }
    // Texts with counts change every frame; a bounded memo keeps the returned strings alive.
    if (composed_.size() > 4096) composed_.clear();
    return &(composed_[key] = std::move(out));
}

std::string Catalogue::translate(std::string_view text) const {
    const std::string* t = find(text);
    return t ? *t : std::string(text);
}

std::string languageFromLocale(const char* lcAll, const char* lcMessages, const char* lang) {
    for (const char* v : {lcAll, lcMessages, lang}) {
        // An empty variable counts as unset. The first one with a value decides alone: "C" before
        // "zh_CN" gives "en".
        if (!v || !*v) continue;
        return std::strncmp(v, "zh", 2) == 0 ? "zh" : "en";
    }
    return "en";
}
