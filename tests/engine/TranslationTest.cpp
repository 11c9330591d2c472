// The message catalogues: the .mo reader, the templates for texts put together from pieces, the
// language of a first start, and that every text of the sources has its English entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Catalogue.h"

namespace {

std::string englishMo() {
    return std::string(DW_ASSETS_DIR) + "/locale/en.mo";
}

// A .mo file in memory: the header, then the two string tables, then the strings.
std::string moBytes(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string head, origTable, transTable, strings;
    auto put = [](std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); };
    const auto n = static_cast<uint32_t>(entries.size());
    const uint32_t stringsAt = 28 + 16 * n;
    std::vector<uint32_t> offs;
    for (const auto& [o, t] : entries) {
        put(origTable, static_cast<uint32_t>(o.size()));
        put(origTable, stringsAt + static_cast<uint32_t>(strings.size()));
        strings += o + '\0';
    }
    for (const auto& [o, t] : entries) {
        put(transTable, static_cast<uint32_t>(t.size()));
        put(transTable, stringsAt + static_cast<uint32_t>(strings.size()));
        strings += t + '\0';
    }
    put(head, 0x950412deu);
    put(head, 0);
    put(head, n);
    put(head, 28);
    put(head, 28 + 8 * n);
    put(head, 0);
    put(head, 0);
    return head + origTable + transTable + strings;
}

TEST(Catalogue, ReadsAMoFileAndSkipsTheHeader) {
    Catalogue c;
    ASSERT_TRUE(c.loadBytes(moBytes({{"", "Content-Type: text/plain; charset=UTF-8\n"}, {"关闭", "Close"}})));
    EXPECT_EQ(c.size(), 1u);
    EXPECT_EQ(c.translate("关闭"), "Close");
    EXPECT_EQ(c.find("打开"), nullptr);
    EXPECT_EQ(c.translate("打开"), "打开");
}

TEST(Catalogue, RefusesWhatIsNoCatalogue) {
    Catalogue c;
    EXPECT_FALSE(c.loadBytes("not a catalogue at all"));
    EXPECT_TRUE(c.empty());
    // A table that points past the end of the file.
    std::string bad = moBytes({{"关闭", "Close"}});
    bad.resize(bad.size() - 4);
    EXPECT_FALSE(c.loadBytes(bad));
    EXPECT_TRUE(c.empty());
    EXPECT_FALSE(c.load("/nonexistent/en.mo"));
}

TEST(Catalogue, TemplatesTranslateTheirPiecesToo) {
    Catalogue c;
    c.add("土豆", "potatoes");
    c.add("木板", "Plank");
    c.add("你移动了{n} {item}到箱子", "You moved {n} {item} to the chest");
    c.add("「{action}」：{key}", "{action}: {key}");
    c.add("前进", "Forward");
    EXPECT_EQ(c.translate("你移动了3 木板到箱子"), "You moved 3 Plank to the chest");
    EXPECT_EQ(c.translate("「前进」：W"), "Forward: W");
    // A text the template does not fit stays as it is.
    EXPECT_EQ(c.translate("你移动了3 木板"), "你移动了3 木板");
}

TEST(Catalogue, TextsOfSeveralLinesAreTranslatedLineByLine) {
    Catalogue c;
    c.add("你很饿。你应该吃点东西！", "You're hungry. You should eat something!");
    c.add("收集{n}土豆。", "Collect {n} potatoes.");
    EXPECT_EQ(c.translate("你很饿。你应该吃点东西！\n收集3土豆。"),
              "You're hungry. You should eat something!\nCollect 3 potatoes.");
    // Asked again (every frame), the same text gives the same answer.
    EXPECT_EQ(c.translate("你很饿。你应该吃点东西！\n收集3土豆。"),
              "You're hungry. You should eat something!\nCollect 3 potatoes.");
}

TEST(Catalogue, FirstStartLanguageFollowsTheLocale) {
    EXPECT_EQ(languageFromLocale(nullptr, nullptr, "zh_CN.UTF-8"), "zh");
    EXPECT_EQ(languageFromLocale(nullptr, nullptr, "zh_TW.UTF-8"), "zh");
    EXPECT_EQ(languageFromLocale(nullptr, nullptr, "en_GB.UTF-8"), "en");
    EXPECT_EQ(languageFromLocale(nullptr, nullptr, "de_DE.UTF-8"), "en");
    EXPECT_EQ(languageFromLocale(nullptr, nullptr, nullptr), "en");
    EXPECT_EQ(languageFromLocale("", "", "C"), "en");
    // LC_ALL wins over LC_MESSAGES, which wins over LANG, as in the C library.
    EXPECT_EQ(languageFromLocale("zh_CN.UTF-8", "en_US.UTF-8", "en_US.UTF-8"), "zh");
    EXPECT_EQ(languageFromLocale(nullptr, "en_US.UTF-8", "zh_CN.UTF-8"), "en");
    EXPECT_EQ(languageFromLocale("", "zh_CN.UTF-8", "en_US.UTF-8"), "zh");
}

TEST(Catalogue, TheEnglishCatalogueIsBuilt) {
    Catalogue c;
    ASSERT_TRUE(c.load(englishMo()));
    EXPECT_EQ(c.translate("新游戏"), "New game");
    EXPECT_EQ(c.translate("你移动了2 木板到箱子"), "You moved 2 Plank to the chest");
    EXPECT_EQ(c.translate("第3天"), "Day 3");
    EXPECT_EQ(c.translate("120 金币"), "120 gold");
    EXPECT_EQ(c.translate("合成失败：绳索。\n 你需要 2 树叶"), "Crafting failed: Rope.\n You need 2 Leaves");
    EXPECT_EQ(c.translate("你需要 2 树叶, 1 木板。"), "You need 2 Leaves, 1 Plank.");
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
    // a developer's log line
    "箱子：：读取自：有人试图实例化ItemType.None",
};

bool hasChinese(const std::string& s) {
    return std::any_of(s.begin(), s.end(),
                       [](char ch) { return (static_cast<unsigned char>(ch) & 0x80) != 0; });
}

TEST(Catalogue, EveryShownTextOfTheSourcesHasAnEnglishEntry) {
    Catalogue c;
    ASSERT_TRUE(c.load(englishMo()));
    // The templates' originals: a piece of a composed text is covered by the template it is in.
    std::vector<std::string> templates;
    {
        std::ifstream po(std::string(DW_SOURCE_DIR) + "/po/en.po");
        ASSERT_TRUE(po);
        std::string line, id;
        bool inId = false;
        auto unquote = [](const std::string& l) {
            std::string s;
            const size_t a = l.find('"'), b = l.rfind('"');
            for (size_t i = a + 1; i < b; ++i) {
                if (l[i] == '\\' && i + 1 < b) {
                    ++i;
                    s += l[i] == 'n' ? '\n' : l[i];
                } else {
                    s += l[i];
                }
            }
            return s;
        };
        while (std::getline(po, line)) {
            if (line.rfind("msgid ", 0) == 0) {
                inId = true;
                id = unquote(line);
            } else if (inId && line.rfind("\"", 0) == 0) {
                id += unquote(line);
            } else if (inId) {
                inId = false;
                if (id.find('{') != std::string::npos) templates.push_back(id);
            }
        }
    }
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
            if (!hasChinese(lit) || kNeverShown.count(lit)) continue;
            ++checked;
            // A widget's label shows the part before its id.
            const std::string shown = lit.substr(0, lit.find("##"));
            if (c.find(shown)) continue;
            std::string trimmed = shown;
            while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\n'))
                trimmed.pop_back();
            const bool inTemplate =
                std::any_of(templates.begin(), templates.end(), [&](const std::string& t) {
                    return !trimmed.empty() && t.find(trimmed) != std::string::npos;
                });
            if (!inTemplate) missing.push_back(entry.path().filename().string() + ": " + lit);
        }
    }
    EXPECT_GT(checked, 300u);
    std::string list;
    for (const std::string& m : missing)
        list += "\n  " + m;
    EXPECT_TRUE(missing.empty()) << "texts without an English entry in po/en.po:" << list;
}

}  // namespace
