#include "items/ReadableName.h"

namespace {
bool isUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool isLower(char c) {
    return c >= 'a' && c <= 'z';
}
bool isLatin(char c) {
    return isUpper(c) || isLower(c);
}
}  // namespace

std::string HELPER_FormatFixEnumStringToSpaced(std::string_view s) {
    // Works on bytes: every test looks at ASCII letters only, and a blank never lands inside a
    // multi-byte character because one side of each insertion point is an ASCII letter.
    std::string out;
    out.reserve(s.size() + 8);
    for (size_t i = 0; i < s.size(); ++i) {
        if (i > 0) {
            const char prev = s[i - 1], cur = s[i];
            const bool nextLower = i + 1 < s.size() && isLower(s[i + 1]);
            const bool wordAfterCaps = isUpper(prev) && isUpper(cur) && nextLower;
            const bool capAfterOther = !isUpper(prev) && isUpper(cur);
            const bool letterThenOther = isLatin(prev) && !isLatin(cur);
            if (wordAfterCaps || capAfterOther || letterThenOther) out += ' ';
        }
        out += s[i];
    }
    return out;
}
