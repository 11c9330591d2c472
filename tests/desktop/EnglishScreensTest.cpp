// The game in English in a window: every window of the main menu and of play, opened one after
// the other, shows only English (no Chinese character, no piece left in braces, no "1 hours"), as
// the texts the frames drew say; and the pictures differ from the Chinese ones where the texts are.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/EngineFixture.h"
#include "support/GlTestContext.h"
#include "support/ShownTexts.h"

namespace {

// Runs the game in a window with the script; false (and the error output) when it fails.
bool runGame(const XvfbDisplay& d, const TempDir& dir, const std::string& name, const std::string& script,
             std::string& err, const std::string& flags = "") {
    {
        std::ofstream s(dir.file(name + ".txt"));
        s << script;
    }
    const int rc = runCommand(d.game() + " --data-dir " + dir.file(name) + " " + flags + " --script " +
                              dir.file(name + ".txt") + " 2>" + dir.file(name + ".err"));
    std::ifstream e(dir.file(name + ".err"));
    err.assign((std::istreambuf_iterator<char>(e)), std::istreambuf_iterator<char>());
    return rc == 0;
}

// The script of the walk: each window opened as its button or key would, its texts written out.
struct Walk {
    const TempDir& dir;
    std::string script;
    std::vector<std::pair<std::string, std::string>> files;  // window, its texts' file
    void at(const std::string& window, const std::string& steps, int frames = 3) {
        const std::string file = dir.file("texts-" + std::to_string(files.size()) + ".txt");
        script += steps + "\nframes " + std::to_string(frames) + "\ndrawn-texts " + file + "\n";
        files.emplace_back(window, file);
    }
};

TEST(EnglishWindow, EveryWindowOfTheMenusAndOfPlayShowsOnlyEnglish) {
    XvfbDisplay d;
    if (d.name.empty()) GTEST_SKIP() << "Xvfb is not installed (package xvfb)";
    TempDir dir;
    Walk w{dir, "", {}};
    // The first start speaks the locale's language; the option switches the shown texts at once.
    w.at("main menu", "pref language en", 5);
    w.at("new game", "menu-button Show_CreateMap");
    w.at("no maps yet", "menu-button Show_MainMenuAkaBack\nshow-map-list");
    w.at("options", "menu-button Show_MainMenuAkaBack\nmenu-button Options");
    w.at("controls", "window controls show");
    w.at("controls, waiting for a key", "controls-rebind Jump");
    w.at("controls, a key swapped", "key-down 26");
    w.at("credits", "window controls hide\nwindow credits show");
    for (int topic = 1; topic <= 16; ++topic)
        w.at("help topic " + std::to_string(topic),
             (topic == 1 ? "window credits hide\nmenu-button Show_MainMenuAkaBack\n" : "") +
                 std::string("help-topic ") + std::to_string(topic));
    w.at("daily reward", "menu-button Show_MainMenuAkaBack\ndaily-reward show");
    w.at("daily reward claimed", "daily-reward claim");
    // A first map shows the first-run hint over play.
    w.at("play", "daily-reward hide\nnew-map Walk", 40);
    w.at("the hook's hint", "window steering hide\nhold Hook");
    w.at("inventory", "give Plank 1\ngive Leaves 1\ninventory open");
    w.at("inventory, a plank chosen", "tap-item inventory Plank");
    w.at("crafting", "inventory close\ncrafting open\ntap-item craft Rope");
    w.at("crafting refused", "craft FishingRod");
    w.at("crafted", "give Leaves 3\ncraft Rope");
    w.at("item shop", "crafting close\nitem-shop open\ntap-item shop Plank");
    w.at("item shop, bought", "gold 100\nitem-shop-amount +\nitem-shop-buy");
    w.at("gold shop", "item-shop close\ngold-shop open");
    w.at("gold shop, bought", "shop-buy FullFood");
    w.at("the wait for free gold", "free-gold");
    w.at("one second left", "frames 43 0.333");
    w.at("free gold cooling down", "frames 5 0.333\nfree-gold");
    w.at("sleeping", "gold-shop close\nsleep-window");
    w.at("slept an hour", "sleep-pay gold", 30);
    w.at("the hammer and its panel", "give Hammer 1\ngive Rope 3\nhold Hammer");
    w.at("a chest placed",
         "hold None\ngive Chest 1\nhold Chest\nteleport 0.2 1 0\naim 0 -50\nframes 60\nuse-down\nframes 1\n"
         "use-up",
         5);
    w.at("the chest's window", "tap-label");
    w.at("moved to the chest", "tap-item left Plank\nmove-items amount 1\nmove-items to-chest");
    w.at("the game menu", "move-items close\npause");
    w.at("back in play", "resume\ngive CookedPotato 1\nhold CookedPotato", 10);
    w.at("dead", "shark-bite 100");
    w.at("the wait for a revival", "revoke-death yes");
    w.at("death made final", "advert-cancel\nrevoke-death no", 10);

    std::string err;
    ASSERT_TRUE(runGame(d, dir, "walk", w.script, err)) << err;
    size_t lines = 0;
    for (const auto& [window, file] : w.files) {
        const auto texts = showntexts::readLines(file);
        EXPECT_FALSE(texts.empty()) << window << " drew no text";
        lines += texts.size();
    }
    // The language list names each language in its own.
    const auto problems = showntexts::findProblems(w.files, {"中文"});
    EXPECT_TRUE(problems.empty()) << problems.size() << " of " << lines << " lines in " << w.files.size()
                                  << " windows:" << showntexts::describe(problems);
    // A few that the walk must have met, so that it cannot pass by drawing nothing.
    std::string all;
    for (const auto& [window, file] : w.files)
        for (const std::string& l : showntexts::readLines(file))
            all += l + "\n";
    for (const char* seen : {"You slept 1 hour\n", "1 second\n", "After the wait: free gold\n", "Craft\n",
                             "Crafting\n", "You moved 1 plank to the chest\n"})
        EXPECT_NE(all.find(seen), std::string::npos) << "the walk never showed \"" << seen << "\"";
    if (const char* keep = std::getenv("DW_KEEP_TEST_DIRS")) {
        std::ofstream out(std::string(keep) + "/english-walk.txt");
        out << all;
    }
}

// The share of the pixels in a box that differ between two pictures of the same size.
double changedShare(const unsigned char* a, const unsigned char* b, int w, int x0, int y0, int x1, int y1) {
    double changed = 0, n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
            changed +=
                std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 60;
            ++n;
        }
    return changed / n;
}

TEST(EnglishWindow, MainMenuHudAndInventoryInEnglish) {
    XvfbDisplay d;
    if (d.name.empty()) GTEST_SKIP() << "Xvfb is not installed (package xvfb)";
    TempDir dir;
    auto script = [&](const std::string& lang, const std::string& tag) {
        return "pref language " + lang + "\nframes 20\nscreenshot " + dir.file(tag + "-menu.png") +
               "\nnew-map Lagoon\nframes 30\nscreenshot " + dir.file(tag + "-hud.png") +
               "\ninventory open\nframes 10\nscreenshot " + dir.file(tag + "-inventory.png") + "\n";
    };
    std::string err;
    ASSERT_TRUE(runGame(d, dir, "en", script("en", "en"), err)) << err;
    ASSERT_TRUE(runGame(d, dir, "zh", script("zh", "zh"), err)) << err;
    // The same scene in both languages: where the texts are, the pictures differ; the sky the
    // menu leaves free is the same.
    struct Box {
        const char* shot;
        int x0, y0, x1, y1;
        bool texts;
    };
    const Box boxes[] = {
        {"menu", 460, 195, 820, 595, true},       // the menu's buttons
        {"menu", 900, 40, 1270, 140, false},      // sky beside the menu
        {"hud", 20, 180, 200, 380, true},         // the inventory, crafting and shop buttons
        {"inventory", 225, 130, 410, 185, true},  // the inventory's title, below the messages' strip
    };
    for (const Box& b : boxes) {
        int w = 0, h = 0, n = 0, w2 = 0, h2 = 0;
        unsigned char* en = stbi_load(dir.file(std::string("en-") + b.shot + ".png").c_str(), &w, &h, &n, 4);
        unsigned char* zh =
            stbi_load(dir.file(std::string("zh-") + b.shot + ".png").c_str(), &w2, &h2, &n, 4);
        ASSERT_NE(en, nullptr) << b.shot;
        ASSERT_NE(zh, nullptr) << b.shot;
        ASSERT_EQ(w, w2);
        ASSERT_EQ(h, h2);
        const double share = changedShare(en, zh, w, b.x0, b.y0, b.x1, b.y1);
        if (b.texts)
            EXPECT_GT(share, 0.01) << b.shot << ": the texts look the same in both languages";
        else
            EXPECT_LT(share, 0.01) << b.shot << ": the scene itself changed with the language";
        stbi_image_free(en);
        stbi_image_free(zh);
    }
}

}  // namespace
