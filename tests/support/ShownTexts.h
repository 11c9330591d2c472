#pragma once
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

// Checks on the texts a windowed game wrote with `drawn-texts FILE`: what an English player read.
namespace showntexts {

inline std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// A character of the Chinese script or its punctuation (CJK ideographs, CJK symbols, full-width
// forms): UTF-8 lead bytes 0xE3 to 0xE9 and 0xEF 0xBC-0xBD cover every one the game uses.
inline bool hasChineseCharacter(const std::string& s) {
    for (size_t i = 0; i + 2 < s.size(); ++i) {
        const auto b0 = static_cast<unsigned char>(s[i]), b1 = static_cast<unsigned char>(s[i + 1]);
        if (b0 >= 0xE3 && b0 <= 0xE9) return true;
        if (b0 == 0xEF && (b1 == 0xBC || b1 == 0xBD)) return true;
    }
    return false;
}

// What is wrong with a line an English player read, or "".
inline std::string problemOf(const std::string& line) {
    if (hasChineseCharacter(line)) return "Chinese";
    static const std::regex placeholder(R"(\{[A-Za-z_]+\})");
    if (std::regex_search(line, placeholder)) return "an unfilled placeholder";
    // "1 hours", "1 planks": a count of one with a plural noun after it.
    static const std::regex onePlural(R"((^|[^0-9.,])1 [a-z]+s\b)");
    if (std::regex_search(line, onePlural)) return "a broken plural";
    return "";
}

struct Finding {
    std::string where, line, problem;
};

// Every line of the files that has a problem, naming its file; the lines in `allowed` (a
// language's own name in the language list) are left alone.
inline std::vector<Finding> findProblems(const std::vector<std::pair<std::string, std::string>>& files,
                                         const std::set<std::string>& allowed = {}) {
    std::vector<Finding> out;
    for (const auto& [where, path] : files)
        for (const std::string& line : readLines(path))
            if (!allowed.count(line))
                if (const std::string p = problemOf(line); !p.empty()) out.push_back({where, line, p});
    return out;
}

inline std::string describe(const std::vector<Finding>& f) {
    std::string s;
    for (const Finding& x : f)
        s += "\n  " + x.where + ": " + x.problem + ": " + x.line;
    return s;
}

}  // namespace showntexts
