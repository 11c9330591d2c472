/*
 * Keeps one shared list of space-trimmed lines, which text fills, directly or through label, until
 * beginFrame empties it.
 */
#include "desktop/DrawnTexts.h"

#include <cstring>

namespace drawn {

namespace {
std::vector<std::string> gTexts;
}  // namespace

void text(const char* begin, const char* end) {
    if (!begin) return;
    if (!end) end = begin + std::strlen(begin);
    while (begin < end) {
        const char* nl = static_cast<const char*>(std::memchr(begin, '\n', static_cast<size_t>(end - begin)));
        const char* lineEnd = nl ? nl : end;
        // Blank lines and padding carry nothing to read.
        const char* a = begin;
        const char* b = lineEnd;
        while (a < b && *a == ' ')
            ++a;
        while (b > a && b[-1] == ' ')
            --b;
        if (a < b) gTexts.emplace_back(a, b);
        begin = nl ? nl + 1 : end;
    }
}

void label(const char* l) {
    if (!l) return;
    const char* hash = std::strstr(l, "##");
    // A label such as "##gold" gives an empty range, so text stores nothing.
    text(l, hash ? hash : l + std::strlen(l));
}

void beginFrame() {
    gTexts.clear();
}

// The reference is to the live list: later texts append to it and the next beginFrame empties it.
const std::vector<std::string>& lastFrame() {
    return gTexts;
}

}  // namespace drawn
