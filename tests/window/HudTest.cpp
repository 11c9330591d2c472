// The HUD in the real window, with the real pointer and keys: the quick bar outlines one slot,
// that of the item in hand, and the messages keep off the windows that are open.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "RealWindow.h"

namespace {

using realwin::Frame;
using realwin::RealWindow;
using realwin::Widget;

struct Size {
    int w, h;
};

std::string sizeName(const ::testing::TestParamInfo<Size>& p) {
    return std::to_string(p.param.w) + "x" + std::to_string(p.param.h);
}

class RealWindowHud : public ::testing::TestWithParam<Size> {};

std::optional<Widget> slotNamed(const Frame& f, const std::string& prefix, const std::string& text) {
    for (const Widget& w : f.widgets)
        if (w.kind == "slot" && w.id.rfind(prefix, 0) == 0 && w.text == text) return w;
    return std::nullopt;
}

// The quick-bar slots drawn with an outline, by id.
std::vector<std::string> outlinedQuickSlots(const Frame& f) {
    std::vector<std::string> out;
    for (const Widget& w : f.widgets)
        if (w.kind == "outline" && w.id.rfind("##quick", 0) == 0) out.push_back(w.id);
    return out;
}

// Pixels of the highlight green (184, 255, 178) around a slot's edge in the screen picture.
int litRimPixels(const realwin::ScreenShot& s, const Frame& f, const Widget& slot) {
    int n = 0;
    for (int y = static_cast<int>(slot.y0); y < static_cast<int>(slot.y1); ++y)
        for (int x = static_cast<int>(slot.x0); x < static_cast<int>(slot.x1); ++x) {
            const bool edge = x < slot.x0 + 4 || x >= slot.x1 - 4 || y < slot.y0 + 4 || y >= slot.y1 - 4;
            const int sx = f.x + x, sy = f.y + y;
            if (!edge || sx < 0 || sy < 0 || sx >= s.width || sy >= s.height) continue;
            const unsigned char* p = s.at(sx, sy);
            if (p[1] > 200 && p[0] > 140 && p[0] < 225 && p[2] > 130 && p[2] < 220) ++n;
        }
    return n;
}

TEST_P(RealWindowHud, TheQuickBarOutlinesOneSlotTheOneOfTheItemInHand) {
    RealWindow g(GetParam().w, GetParam().h, "zh");
    if (g.xvfbMissing()) GTEST_SKIP() << g.failure();
    ASSERT_TRUE(g.failure().empty()) << g.failure();
    g.step("new-map outline\nwait-until /map/ready true 60\nwindow steering hide\ngive Plank 5\nframes 10");
    const std::optional<Widget> bag = [&]() -> std::optional<Widget> {
        if (const Widget* w = g.last().find("背包  I", "button")) return *w;
        return std::nullopt;
    }();
    ASSERT_TRUE(bag) << g.describe();
    g.click(*bag);
    ASSERT_TRUE(g.last().windowShown("WindowInventory"));
    // The planks dragged onto the second slot with the pointer; it stays resting there.
    const std::optional<Widget> planks = slotNamed(g.last(), "##inv", "木板");
    const Widget* second = g.last().find("##quick1", "slot");
    ASSERT_TRUE(planks && second) << g.describe();
    const Widget target = *second;
    g.dragOnto(*planks, target);
    ASSERT_EQ(g.last().dump.at("quickbar")[1].asString(), "Plank");

    struct Case {
        const char* key;  // xdotool's name of the key pressed
        const char* inHand;
        const char* slot;  // the one outlined slot
    };
    // Keys 1 and 2, the inventory still open and the pointer still on the second slot; then closed.
    for (const Case c :
         {Case{"1", "None", "##quick0"}, Case{"2", "Plank", "##quick1"}, Case{"1", "None", "##quick0"}}) {
        SCOPED_TRACE(c.key);
        const Frame& f = g.press(c.key);
        EXPECT_EQ(f.dump.at("player").at("activeItem").asString(), c.inHand);
        EXPECT_EQ(outlinedQuickSlots(f), std::vector<std::string>{c.slot});
    }
    if (const Widget* close = g.last().find("关闭", "button")) g.click(*close);
    ASSERT_FALSE(g.last().windowShown("WindowInventory"));
    const Frame& f = g.press("2");
    EXPECT_EQ(outlinedQuickSlots(f), std::vector<std::string>{"##quick1"});
    // And on the screen: the lit rim around the second slot and no other.
    const auto shot = g.screenshot();
    ASSERT_TRUE(shot);
    for (int i = 0; i < 6; ++i) {
        const Widget* s = f.find("##quick" + std::to_string(i), "slot");
        ASSERT_NE(s, nullptr);
        const int lit = litRimPixels(*shot, f, *s);
        if (i == 1)
            EXPECT_GT(lit, 100) << "the slot in hand is not lit";
        else
            EXPECT_LT(lit, 10) << "slot " << i << " is outlined too";
    }
}

// The shark's warning line and a notification, with the crafting window open: both must stay
// off the window (the warning used to cross its list of needs).
TEST_P(RealWindowHud, MessagesStayOffAnOpenWindow) {
    RealWindow g(GetParam().w, GetParam().h, "en");
    if (g.xvfbMissing()) GTEST_SKIP() << g.failure();
    ASSERT_TRUE(g.failure().empty()) << g.failure();
    g.step("new-map notices\nwait-until /map/ready true 60\nwindow steering hide\nframes 10");
    const Widget* craft = g.last().find("制作  C", "button");
    ASSERT_NE(craft, nullptr) << g.describe();
    g.click(*craft);
    ASSERT_TRUE(g.last().windowShown("CraftWindow"));
    if (const Widget* recipe = g.last().find("##recipe3", "slot")) g.click(*recipe);
    // Into the sea: the shark's warning comes up; then the craft button, short of everything.
    // The warning line is shown in capitals.
    std::string warning = realwin::shownText("注意！ 水里有鲨鱼！", "en");
    for (char& ch : warning)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    g.step("teleport 0.2 1 -1.6\nwait-until /ui/important \"" + warning + "\" 30\nframes 2");
    const Widget* make = g.last().find("制作", "button");
    ASSERT_NE(make, nullptr);
    const Frame& f = g.click(*make);
    ASSERT_FALSE(f.dump.at("ui").at("notification").asString().empty()) << "crafting said nothing";
    ASSERT_FALSE(f.dump.at("ui").at("important").isNull()) << "the warning is gone already";
    const Widget* window = f.find("##crafting", "window");
    ASSERT_NE(window, nullptr);
    const std::vector<const Widget*> messages = f.all("message");
    ASSERT_FALSE(messages.empty()) << "no message drawn";
    for (const Widget* m : messages) {
        EXPECT_FALSE(m->x0 < window->x1 && window->x0 < m->x1 && m->y0 < window->y1 && window->y0 < m->y1)
            << m->id << " (" << m->x0 << ", " << m->y0 << ")-(" << m->x1 << ", " << m->y1
            << ") covers the crafting window (" << window->x0 << ", " << window->y0 << ")-(" << window->x1
            << ", " << window->y1 << ")";
        EXPECT_GE(m->y0, 0.f);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, RealWindowHud, ::testing::Values(Size{1280, 720}, Size{800, 600}), sizeName);

}  // namespace
