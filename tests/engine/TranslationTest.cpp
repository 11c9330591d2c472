// The player's texts through gettext: the helper's pieces, contexts and plurals against the
// catalogue the build compiles, the language chosen from the locale, and that every Chinese text
// of the sources reaches the template and has its English entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Tr.h"
#include "support/ShownTexts.h"

namespace {

TEST(Translation, PiecesAreFilledInByName) {
    using i18n::fill;
    EXPECT_EQ(fill("你移动了{n} {item}到箱子", {{"n", 3}, {"item", "木板"}}), "你移动了3 木板到箱子");
    // In any order, as often as the text wants them; a brace without a piece stays as it is.
    EXPECT_EQ(fill("{b}{a}{b}", {{"a", "x"}, {"b", "y"}}), "yxy");
    EXPECT_EQ(fill("{n} of {max} {", {{"n", 1}}), "1 of {max} {");
    // A piece is not read again: a map name typed with braces arrives as it was typed.
    EXPECT_EQ(fill("'{map}' {n}", {{"map", "{n}"}, {"n", 2}}), "'{n}' 2");
}

// The built English catalogue, looked up through the C library exactly as the game does, on a
// machine whose only locale may be "C" (which makes gettext ignore LANGUAGE unless set up).
class BuiltCatalogue : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("LC_ALL", "C", 1);
        unsetenv("LANG");
        i18n::setup(DW_LOCALE_DIR);
    }
    void TearDown() override { i18n::setLanguage(i18n::kOriginalLanguage); }
};

TEST_F(BuiltCatalogue, EnglishWithContextsAndPluralsAndBackToTheOriginals) {
    const unsigned before = i18n::generation();
    i18n::setLanguage("en");
    EXPECT_EQ(i18n::language(), "en");
    EXPECT_EQ(i18n::generation(), before + 1);
    EXPECT_STREQ(tr("新游戏"), "New game");
    // One original, two meanings.
    EXPECT_STREQ(tr("制作"), "Crafting");
    EXPECT_STREQ(trc("button", "制作"), "Craft");
    // Plurals: the count picks the form and fills {n}.
    EXPECT_EQ(trn("你睡了 {n}个小时", 1), "You slept 1 hour");
    EXPECT_EQ(trn("你睡了 {n}个小时", 8), "You slept 8 hours");
    EXPECT_EQ(trnc("item", "木板", 1), "plank");
    EXPECT_EQ(trnc("item", "木板", 3), "planks");
    EXPECT_EQ(trn("你移动了{n} {item}到箱子", 3, {{"item", trnc("item", "木板", 3)}}),
              "You moved 3 planks to the chest");
    // A text the catalogue does not know shows as it is.
    EXPECT_STREQ(tr("没有这个词条"), "没有这个词条");
    EXPECT_STREQ(trc("no such context", "新游戏"), "新游戏");
    EXPECT_STREQ(tr(""), "");

    // Chinese is the originals, byte for byte, whatever the catalogues hold.
    i18n::setLanguage("zh");
    EXPECT_EQ(i18n::generation(), before + 2);
    EXPECT_STREQ(tr("新游戏"), "新游戏");
    EXPECT_STREQ(trc("button", "制作"), "制作");
    EXPECT_EQ(trn("你睡了 {n}个小时", 1), "你睡了 1个小时");
    // And back: gettext must not answer from what it looked up before.
    i18n::setLanguage("en");
    EXPECT_STREQ(tr("新游戏"), "New game");
    i18n::setLanguage("en");
    EXPECT_EQ(i18n::generation(), before + 3) << "the same language again is no change";
}

TEST(Translation, TheLanguageFollowsLanguageThenTheLocaleVariables) {
    const std::vector<std::string> known = {"zh", "en"};
    struct Case {
        const char *language, *lcAll, *lcMessages, *lang, *expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, "zh_CN.UTF-8", "zh"},
        {nullptr, nullptr, nullptr, "zh_TW.UTF-8", "zh"},
        {nullptr, nullptr, nullptr, "en_GB.UTF-8", "en"},
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", ""},
        {nullptr, nullptr, nullptr, nullptr, ""},
        {"", "", "", "C", ""},
        {nullptr, nullptr, nullptr, "C.UTF-8", ""},
        // LC_ALL wins over LC_MESSAGES, which wins over LANG, as in the C library.
        {nullptr, "zh_CN.UTF-8", "en_US.UTF-8", "en_US.UTF-8", "zh"},
        {nullptr, nullptr, "en_US.UTF-8", "zh_CN.UTF-8", "en"},
        {nullptr, "", "zh_CN.UTF-8", "en_US.UTF-8", "zh"},
        // LANGUAGE before all of them, its first known entry; also under the "C" locale.
        {"de:zh_CN:en", nullptr, nullptr, "en_US.UTF-8", "zh"},
        {"fr:en_US", nullptr, nullptr, "zh_CN.UTF-8", "en"},
        {"zh", "C", nullptr, nullptr, "zh"},
        // A list that names none of ours leaves it to the locale.
        {"de:fr", nullptr, nullptr, "zh_CN.UTF-8", "zh"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(i18n::languageFromLocale(c.language, c.lcAll, c.lcMessages, c.lang, known), c.expected)
            << (c.language ? c.language : "-") << " " << (c.lcAll ? c.lcAll : "-") << " "
            << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-");
}

// ---- The catalogues and the sources ----

// One entry of a PO file.
struct PoEntry {
    std::string context, id, plural;
    std::vector<std::string> strs;
    bool fuzzy = false;
};

std::string unquote(const std::string& l) {
    std::string s;
    const size_t a = l.find('"'), b = l.rfind('"');
    for (size_t i = a + 1; i < b; ++i) {
        if (l[i] == '\\' && i + 1 < b) {
            ++i;
            s += l[i] == 'n' ? '\n' : l[i] == 't' ? '\t' : l[i];
        } else {
            s += l[i];
        }
    }
    return s;
}

// The entries of a PO file by context and msgid (the header and obsolete entries left out).
std::map<std::pair<std::string, std::string>, PoEntry> readPo(const std::string& path) {
    std::map<std::pair<std::string, std::string>, PoEntry> out;
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    PoEntry e;
    std::string* field = nullptr;
    bool flagged = false;
    auto flush = [&] {
        if (!e.id.empty()) out[{e.context, e.id}] = e;
        e = PoEntry{};
        field = nullptr;
    };
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("#~", 0) == 0) continue;
        if (line.rfind("#,", 0) == 0) {
            flush();
            flagged = line.find("fuzzy") != std::string::npos;
            continue;
        }
        if (line.empty() || line[0] == '#') {
            if (line.empty()) flush();
            continue;
        }
        if (line.rfind("msgctxt ", 0) == 0) {
            if (!e.id.empty()) flush();
            e.context = unquote(line);
            field = &e.context;
        } else if (line.rfind("msgid_plural ", 0) == 0) {
            e.plural = unquote(line);
            field = &e.plural;
        } else if (line.rfind("msgid ", 0) == 0) {
            if (!e.id.empty()) flush();
            e.id = unquote(line);
            e.fuzzy = flagged;
            flagged = false;
            field = &e.id;
        } else if (line.rfind("msgstr", 0) == 0) {
            e.strs.push_back(unquote(line));
            field = &e.strs.back();
        } else if (line[0] == '"' && field) {
            *field += unquote(line);
        }
    }
    flush();
    return out;
}

// The names in braces of a text.
std::set<std::string> piecesOf(const std::string& s) {
    std::set<std::string> out;
    for (size_t open = s.find('{'); open != std::string::npos; open = s.find('{', open + 1)) {
        const size_t close = s.find('}', open);
        if (close == std::string::npos) break;
        out.insert(s.substr(open + 1, close - open - 1));
    }
    return out;
}

// The string literals of a C++ source, with adjacent literals joined as the compiler joins them
// and the escapes the sources use decoded. Comments and character literals are skipped.
std::vector<std::string> literalsOf(const std::string& src) {
    std::vector<std::string> out;
    size_t i = 0;
    size_t lastEnd = std::string::npos;
    auto utf8 = [](std::string& s, unsigned c) {
        if (c < 0x80) {
            s += static_cast<char>(c);
        } else if (c < 0x800) {
            s += static_cast<char>(0xC0 | (c >> 6));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            s += static_cast<char>(0xE0 | (c >> 12));
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        }
    };
    while (i < src.size()) {
        if (src.compare(i, 2, "//") == 0) {
            i = src.find('\n', i);
            if (i == std::string::npos) break;
            continue;
        }
        if (src.compare(i, 2, "/*") == 0) {
            i = src.find("*/", i + 2);
            if (i == std::string::npos) break;
            i += 2;
            continue;
        }
        const char c = src[i];
        if (c == '\'') {
            size_t j = i + 1;
            while (j < src.size() && src[j] != '\'')
                j += src[j] == '\\' ? 2 : 1;
            i = j + 1;
            continue;
        }
        if (c == 'R' && src.compare(i, 2, "R\"") == 0 &&
            (i == 0 || !(std::isalnum(src[i - 1]) || src[i - 1] == '_'))) {
            const size_t open = src.find('(', i);
            const std::string end = ")" + src.substr(i + 2, open - i - 2) + "\"";
            i = src.find(end, open) + end.size();
            lastEnd = std::string::npos;
            continue;
        }
        if (c == '"') {
            std::string s;
            size_t j = i + 1;
            while (j < src.size() && src[j] != '"') {
                if (src[j] == '\\') {
                    const char e = src[j + 1];
                    if (e == 'n') {
                        s += '\n';
                    } else if (e == 't') {
                        s += '\t';
                    } else if (e == 'u') {
                        utf8(s, static_cast<unsigned>(std::stoul(src.substr(j + 2, 4), nullptr, 16)));
                        j += 4;
                    } else {
                        s += e;
                    }
                    j += 2;
                } else {
                    s += src[j++];
                }
            }
            const bool adjacent =
                lastEnd != std::string::npos && src.find_first_not_of(" \t\r\n", lastEnd) == i;
            if (adjacent)
                out.back() += s;
            else
                out.push_back(s);
            lastEnd = j + 1;
            i = j + 1;
            continue;
        }
        if (!std::isspace(static_cast<unsigned char>(c))) lastEnd = std::string::npos;
        ++i;
    }
    return out;
}

// Texts with Chinese characters in the sources that the player never sees.
const std::set<std::string> kNeverShown = {
    // the characters of the title font, gathered for the atlas
    "漂流木 Driftwood 暂停 新游戏 加载游戏 选项 帮助 金币商店 每日奖励 你已经死了 睡觉",
    // developers' log lines
    "箱子：：读取自：有人试图实例化ItemType.None",
    "我太高了，不能在水中蜂拥而至",
    "显示评价,已屏蔽",
    // the language row's names: each language is named in its own
    "中文",
};

TEST(Catalogue, EveryShownTextOfTheSourcesHasAnEnglishEntry) {
    const auto pot = readPo(DW_BUILT_POT);
    const auto en = readPo(std::string(DW_SOURCE_DIR) + "/po/en.po");
    ASSERT_GT(pot.size(), 300u);

    // A Chinese text reaches the catalogue only through the text helper; one that does not is
    // shown untranslated in every language.
    std::set<std::string> ids;
    for (const auto& [key, e] : pot)
        ids.insert(key.second);
    std::vector<std::string> missing;
    size_t checked = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::string(DW_SOURCE_DIR) + "/src")) {
        const auto ext = entry.path().extension();
        if (ext != ".cpp" && ext != ".h") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        for (const std::string& lit : literalsOf(ss.str())) {
            if (!showntexts::hasChineseCharacter(lit) || kNeverShown.count(lit)) continue;
            ++checked;
            if (!ids.count(lit)) missing.push_back(entry.path().filename().string() + ": " + lit);
        }
    }
    EXPECT_GT(checked, 300u);
    std::string list;
    for (const std::string& m : missing)
        list += "\n  " + m;
    EXPECT_TRUE(missing.empty()) << "Chinese texts that no tr/trc/trn/N_ call carries:" << list;

    // Every text of the template has its English, with the same pieces.
    std::vector<std::string> untranslated;
    for (const auto& [key, t] : pot) {
        const std::string name = (key.first.empty() ? "" : key.first + " | ") + key.second;
        const auto it = en.find(key);
        if (it == en.end() || it->second.fuzzy || it->second.strs.empty() ||
            it->second.strs.size() != (t.plural.empty() ? 1u : 2u)) {
            untranslated.push_back(name);
            continue;
        }
        for (size_t i = 0; i < it->second.strs.size(); ++i) {
            const std::string& s = it->second.strs[i];
            std::set<std::string> want = piecesOf(key.second), got = piecesOf(s);
            // A singular may say "one" rather than "{n}".
            if (!t.plural.empty() && i == 0) want.erase("n"), got.erase("n");
            if (s.empty() || want != got) untranslated.push_back(name + " -> " + s);
        }
    }
    list.clear();
    for (const std::string& m : untranslated)
        list += "\n  " + m;
    EXPECT_TRUE(untranslated.empty()) << "texts without a good English entry in po/en.po:" << list;

    // The template that translators take from po/ is the one the sources make.
    const auto committed = readPo(std::string(DW_SOURCE_DIR) + "/po/driftwood.pot");
    std::vector<std::string> stale;
    for (const auto& [key, t] : pot)
        if (!committed.count(key)) stale.push_back("new: " + key.second);
    for (const auto& [key, t] : committed)
        if (!pot.count(key)) stale.push_back("gone: " + key.second);
    list.clear();
    for (const std::string& m : stale)
        list += "\n  " + m;
    EXPECT_TRUE(stale.empty()) << "po/driftwood.pot is out of date (cmake --build BUILD --target update-po):"
                               << list;
}

}  // namespace
