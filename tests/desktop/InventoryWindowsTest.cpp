// The item windows in the real window: the script opens the inventory, crafting and the item shop
// and takes a picture of each; each picture must show its window over the game.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <fstream>
#include <functional>

#include "engine/Json.h"
#include "support/EngineFixture.h"
#include "support/GlTestContext.h"

namespace {

struct Picture {
    int w = 0, h = 0;
    unsigned char* px = nullptr;
    explicit Picture(const std::string& file) {
        int n = 0;
        px = stbi_load(file.c_str(), &w, &h, &n, 4);
    }
    ~Picture() {
        if (px) stbi_image_free(px);
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    const unsigned char* at(int x, int y) const {
        return px + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
    }
    // Pixels in the rectangle (fractions of the picture) for which `test` holds.
    int count(float x0, float y0, float x1, float y1,
              const std::function<bool(const unsigned char*)>& test) const {
        int n = 0;
        for (int y = static_cast<int>(y0 * static_cast<float>(h));
             y < static_cast<int>(y1 * static_cast<float>(h)); ++y)
            for (int x = static_cast<int>(x0 * static_cast<float>(w));
                 x < static_cast<int>(x1 * static_cast<float>(w)); ++x)
                if (test(at(x, y))) ++n;
        return n;
    }
    // How many pixels of the rectangle differ clearly from another picture.
    int differing(const Picture& o, float x0, float y0, float x1, float y1) const {
        return count(x0, y0, x1, y1, [&](const unsigned char* p) {
            const unsigned char* q =
                o.at(static_cast<int>((p - px) / 4 % w), static_cast<int>((p - px) / 4 / w));
            return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60;
        });
    }
};

bool green(const unsigned char* p) {
    return p[1] > 110 && p[0] < 90 && p[2] < 90;
}
bool red(const unsigned char* p) {
    return p[0] > 70 && p[1] < 50 && p[0] > p[2] * 3 / 2;
}
bool goldText(const unsigned char* p) {
    return p[0] > 200 && p[1] > 150 && p[2] < 110;
}

}  // namespace

TEST(InventoryWindows, TheScriptOpensEachItemWindowAndThePicturesShowThem) {
    XvfbDisplay d;
    if (d.name.empty()) GTEST_SKIP() << "Xvfb is not installed (package xvfb)";
    TempDir dir;
    {
        std::ofstream s(dir.file("script.txt"));
        // Enough to make some recipes payable (green) and leave others short (red).
        s << "new-map pictures\nframes 20\nwindow steering hide\n"
          << "give Plank 25\ngive Rope 3\ngive Scrap 3\ngive Leaves 12\ngive Nails 4\ngive Hammer 1\n"
          << "seconds 3\n"  // the notifications and the new-item rows fade
          << "screenshot " << dir.file("play.png") << "\n"
          << "inventory open\nframes 3\ndrag-to-quickbar Hammer 1\ntap-item inventory Plank\nframes 3\n"
          << "screenshot " << dir.file("inventory.png") << "\n"
          << "crafting open\ntap-item craft Chest\nframes 40\n"
          << "screenshot " << dir.file("crafting.png") << "\n"
          << "item-shop open\ntap-item shop Hook\nitem-shop-amount 3\nframes 3\n"
          << "screenshot " << dir.file("shop.png") << "\n"
          << "dump " << dir.file("dump.json") << "\n";
    }
    std::string out;
    const int rc = runCommand(
        d.game() + " --data-dir " + dir.file("data") + " --script " + dir.file("script.txt") + " 2>&1", &out);
    ASSERT_EQ(rc, 0) << out;

    const Picture play(dir.file("play.png")), inv(dir.file("inventory.png")), craft(dir.file("crafting.png")),
        shop(dir.file("shop.png"));
    for (const Picture* p : {&play, &inv, &craft, &shop}) {
        ASSERT_NE(p->px, nullptr) << "a picture is missing";
        ASSERT_EQ(p->w, 1280);
        ASSERT_EQ(p->h, 720);
    }
    // Each window covers the middle of the screen, where the play picture shows sea and sky.
    const int centre = static_cast<int>(0.3f * 0.5f * 1280 * 720);
    EXPECT_GT(inv.differing(play, 0.35f, 0.2f, 0.65f, 0.7f), centre / 2) << "no inventory window";
    EXPECT_GT(craft.differing(inv, 0.15f, 0.15f, 0.55f, 0.7f), centre / 4)
        << "the crafting window looks the same";
    // The crafting list shows payable recipes green and the others red.
    EXPECT_GT(craft.count(0.1f, 0.1f, 0.6f, 0.8f, green), 3000) << "no green recipes";
    EXPECT_GT(craft.count(0.1f, 0.1f, 0.6f, 0.8f, red), 1500) << "no red recipes";
    // The shop shows a price in gold beside its list.
    EXPECT_GT(shop.count(0.55f, 0.3f, 0.9f, 0.8f, goldText), 400) << "no price or buy button";
    // The dragged hammer went into the quick bar.
    std::ifstream dumpFile(dir.file("dump.json"));
    const std::string dump((std::istreambuf_iterator<char>(dumpFile)), std::istreambuf_iterator<char>());
    const auto j = Json::parse(dump);
    ASSERT_TRUE(j);
    const Json& q = j->at("quickbar");
    ASSERT_GE(q.size(), 2u);
    EXPECT_EQ(q[1].asString(), "Hammer");
    EXPECT_TRUE(j->at("ui").at("windows").at("WindowItemShop").asBool());
}
