// A walk through every window the main menu and the HUD reach, with the pointer and the keys of
// a player: every drop-down picks a value, every slider is dragged, every box is toggled, every
// button is pressed, and each time the game's own state must show that it happened. The walk runs
// at 1280 x 720, at the smallest window (800 x 600), and in a window that was shrunk by hand and
// then asked for full screen on a display that does not grant it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "RealWindow.h"

namespace {

using realwin::Frame;
using realwin::RealWindow;
using realwin::Widget;

// One line of the walk's table: where, what, with which input, and what the game showed.
struct Row {
    // The control text usually carries its kind and label, and the input says how it was worked.
    // The result is worded by the caller: sometimes the outcome expected, sometimes the value read
    // back from the game.
    std::string window, control, input, result;
    bool ok = false;
};

// Drives one game and keeps the table of what was done. An action looks its control up in the
// frame last drawn, sends the input, hands the new frame to the caller's check and records the
// outcome. Failures here do not throw or stop the walk, so later steps still run and the table
// shows them too. The game is held by reference and must outlive the walker.
class Walker {
public:
    explicit Walker(RealWindow& g) : g_(g) {}

    // The control as drawn in the last frame (a copy: the next step draws a new frame); a failure
    // naming what was drawn when it is not there.
    std::optional<Widget> need(const std::string& id, const std::string& kind = "") {
        // The first match wins, which matters where labels repeat: the three mute boxes of the
        // options share one id, so this gives the first of them. The loop over the boxes further
        // down collects them with all() instead.
        if (const Widget* w = g_.last().find(id, kind)) return *w;
        std::string drawn;
        for (const Widget& w : g_.last().widgets)
            drawn += " [" + w.kind + " " + w.id + "]";
        ADD_FAILURE() << "no " << (kind.empty() ? "control" : kind) << " '" << id << "' in the frame;"
                      << drawn;
        return std::nullopt;
    }

    // Adds the row before the expectation, so a failed step stands in the table as well as in the
    // test's output. EXPECT_TRUE does not leave the function, and the walk goes on.
    void record(const std::string& window, const std::string& control, const std::string& input,
                const std::string& result, bool ok) {
        rows_.push_back({window, control, input, result, ok});
        EXPECT_TRUE(ok) << window << " / " << control << " (" << input << "): " << result;
    }

    // Clicks the control and checks the frame after it.
    bool click(const std::string& window, const std::string& id, const std::string& kind,
               const std::string& what, const std::function<bool(const Frame&)>& check) {
        // A missing control is reported twice on purpose of use: need() lists what was drawn
        // instead, and record() puts a failed row in the table. The check is not run then, as
        // there is no frame to judge.
        const std::optional<Widget> w = need(id, kind);
        if (!w) {
            record(window, id, "click", "not drawn", false);
            return false;
        }
        // Controls that show no text, which an empty slot may be, are named by their id in the
        // table.
        const std::string label = w->text.empty() ? id : w->text;
        // The check gets the frame drawn after the click. One that must wait longer, such as the
        // one for a new map, ignores that frame and steps the game itself before it answers.
        const Frame& f = g_.click(*w);
        const bool ok = check(f);
        record(window, kind + " '" + label + "'", "mouse click", what, ok);
        return ok;
    }

    // Opens the drop-down with a click and picks the option at `index` with another.
    bool pick(const std::string& window, const std::string& id, int index, const std::string& what,
              const std::function<bool(const Frame&)>& check) {
        // Option ids are the box's id, a slash and the index, so index 1 of "水面" is looked up as
        // "水面/1". That lookup has to follow the first click, because the options are expected in
        // the frame only while the list is open.
        const std::optional<Widget> box = need(id, "dropdown");
        if (!box) return record(window, id, "click", "not drawn", false), false;
        g_.click(*box);
        const std::optional<Widget> opt = need(id + "/" + std::to_string(index), "option");
        if (!opt)
            return record(window, "drop-down '" + id + "'", "click", "its list did not open", false), false;
        // The list lies over its panel: the option is the topmost thing under the pointer.
        const std::string label = opt->text;
        const Frame& f = g_.click(*opt);
        // The list counts as closed when its first option is gone from the frame. The check is
        // evaluated first on the next line, so it runs, and can add its own failure details, even
        // when the list stayed open.
        const bool closed = f.find(id + "/0", "option") == nullptr;
        const bool ok = check(f) && closed;
        record(window, "drop-down '" + box->text + "'", "click the box, click '" + label + "'",
               what + (closed ? "" : "; the list stayed open"), ok);
        return ok;
    }

    // The index of the option with this text in the open or closed list (opened and closed to see).
    int optionIndex(const std::string& id, const std::string& text, bool mayBeMissing = false) {
        // Gives -1 when the box is not drawn or no option has the text. A missing box is a failure
        // even with mayBeMissing, which excuses only the missing option. The list is closed again
        // with Escape, so a following pick() can open it with its own first click.
        const std::optional<Widget> box = need(id, "dropdown");
        if (!box) return -1;
        g_.click(*box);
        int found = -1;
        std::string seen;
        for (const Widget& w : g_.last().widgets)
            if (w.kind == "option" && w.id.rfind(id + "/", 0) == 0) {
                // The rfind with position 0 tests for a prefix. What follows the prefix is the
                // index: "窗口大小/3" gives "3" and then 3. Should two options show the same text, the
                // later one is returned.
                seen += " '" + w.text + "'";
                if (w.text == text) found = std::stoi(w.id.substr(id.size() + 1));
            }
        if (found < 0 && !mayBeMissing)
            ADD_FAILURE() << "no option '" << text << "' in the list of " << id << ":" << seen;
        g_.press("Escape");
        return found;
    }

    // Both positions are fractions of the control's width, so the same call works at any window
    // size and interface scale. The start should lie on the grab, where the slider stands before
    // the drag.
    bool slide(const std::string& window, const std::string& id, float from, float to,
               const std::string& what, const std::function<bool(const Frame&)>& check) {
        const std::optional<Widget> w = need(id, "slider");
        if (!w) return record(window, id, "drag", "not drawn", false), false;
        const Frame& f = g_.drag(*w, from, to);
        const bool ok = check(f);
        // For 0.35 and 0.8 this reads "mouse drag 35% to 80%". The doubled percent signs print as
        // one, and snprintf keeps the text within the buffer.
        char input[64];
        std::snprintf(input, sizeof input, "mouse drag %.0f%% to %.0f%%", from * 100.f, to * 100.f);
        // The slider is searched again in the new frame, so the text in brackets is what it shows
        // after the drag, or "?" when it is no longer drawn.
        record(window, "slider '" + id + "'", input,
               what + " (" + (f.find(id, "slider") ? f.find(id, "slider")->text : "?") + ")", ok);
        return ok;
    }

    const std::vector<Row>& rows() const { return rows_; }
    RealWindow& game() { return g_; }

    // Writes the rows as a Markdown table in the order they were recorded. A failed row keeps its
    // result text behind "FAILED: ", so it can be searched for in the output.
    std::string table() const {
        std::ostringstream s;
        s << "| window | control | input | result |\n|---|---|---|---|\n";
        for (const Row& r : rows_)
            s << "| " << r.window << " | " << r.control << " | " << r.input << " | "
              << (r.ok ? "" : "FAILED: ") << r.result << " |\n";
        return s.str();
    }

private:
    RealWindow& g_;
    std::vector<Row> rows_;
};

// Keeps an unset preference apart from a stored zero, which prefNumber() with its usual default of
// 0 does not.
std::string prefText(const Frame& f, const std::string& key) {
    return f.pref(key).isNull() ? "unset" : f.pref(key).dump();
}

// The default decides how an unset preference counts. With 0, an unset display_fullscreen reads as
// off. With 1, an unset volume_master reads as 1 and cannot pass a check for less than 0.6, so the
// slider has to have stored something.
double prefNumber(const Frame& f, const std::string& key, double def = 0) {
    return f.pref(key).isNull() ? def : f.pref(key).asNumber();
}

// The HUD's corners in a picture of the real screen: the stat bars at the window's top left, the
// gold and the menu button at its top right, every one of them inside the window and drawn there.
void checkHudCorners(Walker& w, const std::string& tag) {
    // The rectangles come from the step below and the picture is taken with no step in between, so
    // both should describe the same frame. When one of the three controls is missing, need() has
    // already failed the test and the function ends without a row.
    RealWindow& g = w.game();
    const Frame& f = g.step("frames 3");
    const std::optional<Widget> health = w.need("生命", "label");
    const std::optional<Widget> menu = w.need("菜单", "button");
    const std::optional<Widget> shop = w.need("商店", "button");
    if (!health || !menu || !shop) return;
    const auto shot = g.screenshot();
    ASSERT_TRUE(shot) << "no picture of the screen";
    // The variable names a directory to keep the pictures in; for the 800x600 run the file is
    // hud-800x600.png. When it is unset nothing is written.
    if (const char* keep = std::getenv("DW_WALK_SHOTS"))
        shot->savePng(std::string(keep) + "/hud-" + tag + ".png");
    const float W = static_cast<float>(f.width), H = static_cast<float>(f.height);
    auto inside = [&](const Widget& x) { return x.x0 >= 0 && x.y0 >= 0 && x.x1 <= W && x.y1 <= H; };
    // Anchored: the stats within the left and top eighth, the menu button within the right fifth.
    const bool corners = health->x0 < W * 0.1f && health->y0 < H * 0.12f && menu->x1 > W * 0.8f &&
                         menu->y0 < H * 0.25f && inside(*health) && inside(*menu) && inside(*shop);
    // And really drawn there: the health bar's red and the menu button's wood in the picture.
    auto count = [&](const Widget& x, const std::function<bool(const unsigned char*)>& test) {
        // Counts the pixels that pass the test, leaving out a border of two pixels on each side so
        // that edges and rounding do not matter. A control 100 by 40 pixels large has 96 x 36 =
        // 3456 pixels looked at.
        int n = 0;
        for (int y = static_cast<int>(x.y0) + 2; y < static_cast<int>(x.y1) - 2; ++y)
            for (int xx = static_cast<int>(x.x0) + 2; xx < static_cast<int>(x.x1) - 2; ++xx) {
                // Widget positions count from the window's corner and the picture from the
                // screen's, so the window's place is added. The bounds must be tested before at(),
                // which indexes the pixels without a check of its own.
                const int sx = f.x + xx, sy = f.y + y;
                if (sx >= 0 && sy >= 0 && sx < shot->width && sy < shot->height && test(shot->at(sx, sy)))
                    ++n;
            }
        return n;
    };
    // Red means a strong first channel with both others weak; wood means a red channel well above
    // the blue one. These are loose ranges rather than exact colours, so shading within the
    // controls does not spoil the count.
    const int red =
        count(*health, [](const unsigned char* p) { return p[0] > 150 && p[1] < 110 && p[2] < 110; });
    const int wood = count(*menu, [](const unsigned char* p) { return p[0] > 110 && p[0] > p[2] + 40; });
    // The whole rectangle is the measure, so the share is relative to the button's size: with 100
    // by 40 pixels, more than 1200 must look like wood. The red of the health bar has a fixed
    // floor of 200 pixels instead.
    const float menuArea = (menu->x1 - menu->x0) * (menu->y1 - menu->y0);
    char what[200];
    std::snprintf(what, sizeof what,
                  "stats at (%.0f, %.0f), menu at (%.0f, %.0f) in %dx%d; %d red, %d wood pixels", health->x0,
                  health->y0, menu->x1, menu->y0, f.width, f.height, red, wood);
    w.record("HUD", "corners (screen picture)", "xwd of the screen", what,
             corners && red > 200 && static_cast<float>(wood) > menuArea * 0.3f);
}

// The sections depend on their order. Each starts from the window the one before it left open, and
// the later ones use the map made on the way. Controls are found by their Chinese labels, so the
// game must show Chinese outside the short switch to English. Quitting comes last, as nothing can
// be stepped after it.
void walkEverything(Walker& w, const std::string& tag) {
    RealWindow& g = w.game();
    Frame f = g.step("frames 3");
    // The one check in this function that stops the walk: without the main menu there is nothing
    // for the following clicks to start from.
    ASSERT_TRUE(f.windowShown("WindowMain")) << g.describe();

    // ---- Options ----
    w.click("main menu", "选项", "button", "the options window opens",
            [](const Frame& x) { return x.windowShown("OptionsWin"); });
    w.pick("options", "画质", 6, "setting_graphics_quality is 6 (the lowest level)",
           [](const Frame& x) { return prefNumber(x, "setting_graphics_quality") == 6; });
    // Picks a value that differs from the present one, so that a change can be seen: 0 or unset
    // leads to option 1, anything else to option 0.
    const double water = prefNumber(g.last(), "setting_water_quality");
    w.pick("options", "水面", water == 0 ? 1 : 0, "setting_water_quality changed",
           [water](const Frame& x) { return prefNumber(x, "setting_water_quality") != water; });
    // The keyboard in an open list: the arrows move, Return picks, Esc closes it and nothing else.
    {
        const double before = prefNumber(g.last(), "difficulity");
        if (const std::optional<Widget> box = w.need("难度", "dropdown")) {
            g.click(*box);
            // Down until another option is lit (a busy machine's slow frames may let the key
            // repeat, and the list wraps round), then Return picks the lit one.
            auto lit = [&]() -> int {
                // Reads the index from the id of the focused option, so "难度/2" gives 2; -1 means
                // that no option is lit.
                for (const Widget& x : g.last().widgets)
                    if (x.kind == "option" && x.id.rfind("难度/", 0) == 0 && x.focused)
                        return std::stoi(x.id.substr(x.id.find('/') + 1));
                return -1;
            };
            int presses = 0;
            // Stops as soon as a lit option differs from the stored value. Starting at 1 with the
            // list lit there, one Down that lights 2 is enough. The limit of six presses ends the
            // loop when the keys do not reach the list.
            while (presses < 6 && (lit() < 0 || lit() == static_cast<int>(before))) {
                g.press("Down");
                ++presses;
            }
            // Has to be read before Return, since the options leave the frame with the list and
            // lit() would then give -1.
            const int chosen = lit();
            const Frame& x = g.press("Return");
            const bool ok =
                chosen >= 0 && prefNumber(x, "difficulity") == chosen && !x.find("难度/0", "option");
            w.record("options", "drop-down '" + box->text + "'",
                     "click the box, Down (" + std::to_string(presses) + "), Return",
                     "difficulity " + std::to_string(static_cast<int>(before)) + " -> " +
                         prefText(x, "difficulity") + ", the option lit by the keys",
                     ok);
        }
        if (const std::optional<Widget> box = w.need("操作方式", "dropdown")) {
            g.click(*box);
            // Remembered so that the check after Esc means something: a list that never opened
            // would also have no option in the frame afterwards.
            const bool opened = g.last().find("操作方式/1", "option") != nullptr;
            const Frame& x = g.press("Escape");
            w.record("options", "drop-down '" + box->text + "'", "click the box, Esc",
                     "the list closes and the options stay open",
                     opened && !x.find("操作方式/1", "option") && x.windowShown("OptionsWin"));
        }
        // A click outside an open list closes it and still reaches what it landed on.
        if (const std::optional<Widget> box = w.need("水面", "dropdown"); box && w.need("静音", "checkbox")) {
            g.click(*box);
            // Read just before the click and compared after it, so the test does not depend on
            // whether the sound was muted. It leaves the box flipped, and the loop over the mute
            // boxes below likewise compares with the value right before its own click.
            const double mute = prefNumber(g.last(), "mute_master");
            const Widget muteBox = *w.need("静音", "checkbox");
            const Frame& x = g.click(muteBox);
            w.record("options", "drop-down '" + box->text + "' open, then the Mute box",
                     "mouse click outside the list",
                     "the list closes and mute_master " + prefText(x, "mute_master"),
                     !x.find("水面/0", "option") && prefNumber(x, "mute_master") != mute);
        }
    }
    w.pick("options", "操作方式", 1, "controlling_mode is 1 (joystick)",
           [](const Frame& x) { return prefNumber(x, "controlling_mode") == 1; });
    w.pick("options", "操作方式", 0, "controlling_mode is 0 again",
           [](const Frame& x) { return prefNumber(x, "controlling_mode") == 0; });
    // Full screen on and off again (or off and on, after F11): a display without a window manager
    // grants nothing, the window keeps its size and the frame with it.
    for (int i = 0; i < 2; ++i) {
        // Two rounds bring the setting back to where it began, in either starting state. The size
        // section below relies on this to meet both cases: windowed in the plain runs, full screen
        // in the run that pressed F11.
        const bool before = prefNumber(g.last(), "display_fullscreen") == 1;
        const int w0 = g.last().width;
        w.click(
            "options", "全屏（F11）##fullscreen", "checkbox",
            std::string("display_fullscreen ") + (before ? "0" : "1") + ", the frame as large as the window",
            [=](const Frame& x) {
                // Both the preference and the window's own report must have flipped. When
                // switching on, the width must stay what it was; when switching off, any width
                // above zero will do, because the window may then take its windowed size.
                return (prefNumber(x, "display_fullscreen") == 1) == !before && x.fullscreen == !before &&
                       (!before || x.width > 0) && (before || x.width == w0);
            });
    }
    // The window's size: the real window follows, and the frame with it (in full screen the size
    // waits for the window to leave it).
    {
        const Frame& now = g.last();
        const bool full = now.fullscreen;
        // Copied as numbers because the frame is replaced by the steps below, while the checks
        // still need the size from before.
        const int w0 = now.width, h0 = now.height;
        // What the list shows now: the window's windowed size.
        const std::optional<Widget> box = w.need("窗口大小", "dropdown");
        const std::string stored = box ? box->text : "";
        // Chooses a size the window does not have: 800 wide leads to 1280 × 720, and 1280 or 960
        // wide to 800 × 600. The text must match the option exactly, with the × sign and its
        // spaces.
        const bool small = w0 <= 800;
        const int otherW = small ? 1280 : 800, otherH = small ? 720 : 600;
        const std::string other = std::to_string(otherW) + " × " + std::to_string(otherH);
        auto size = [](const Frame& x) {
            return "window_width " + prefText(x, "window_width") + ", the window " + std::to_string(x.width) +
                   "x" + std::to_string(x.height);
        };
        // The option is found by its text because the list's contents, and so the indices, can
        // change with the window's size.
        int i = w.optionIndex("窗口大小", other);
        w.pick("options", "窗口大小", i,
               other + (full ? " stored for the windowed size" : ", and the window is that size"),
               [=](const Frame& x) {
                   // The stored width must change in both cases. In full screen the window itself
                   // must keep its width; otherwise its width and height must become the chosen
                   // ones.
                   const bool ok = prefNumber(x, "window_width") == otherW &&
                                   (full ? x.width == w0 : x.width == otherW && x.height == otherH);
                   if (!ok) ADD_FAILURE() << size(x);
                   return ok;
               });
        // Back to the size it had, when the list still offers it (an odd size of the player's own
        // is offered only while the window has it); otherwise to another.
        i = w.optionIndex("窗口大小", stored, /*mayBeMissing=*/true);
        // A window shrunk to 960 x 540 whose size is no longer listed falls back to 1280 × 720,
        // since 960 is above 800. In full screen that is only stored, so the check asks for the
        // old width and for full screen to last. The second lookup does report a missing option.
        const std::string back = i >= 0 ? stored : small ? "800 × 600" : "1280 × 720";
        if (i < 0) i = w.optionIndex("窗口大小", back);
        w.pick("options", "窗口大小", i, "then " + back, [=](const Frame& x) {
            const bool ok = full ? x.width == w0 && x.fullscreen : x.width == w0 && x.height == h0;
            if (!ok) ADD_FAILURE() << size(x);
            return ok;
        });
    }
    w.pick("options", "窗口位置", 1, "window_position is 1 (where it was left)",
           [](const Frame& x) { return prefNumber(x, "window_position") == 1; });
    w.pick("options", "窗口位置", 0, "window_position is 0 (centred)",
           [](const Frame& x) { return prefNumber(x, "window_position") == 0; });
    // Sliders: dragged by the grab, each value stored.
    w.slide("options", "灵敏度", 0.35f, 0.8f, "sensivity rises",
            [before = prefNumber(g.last(), "sensivity", 0.35)](const Frame& x) {
                return prefNumber(x, "sensivity") > before + 0.1;
            });
    // The drag ends at 40%, so the complement stored is around 0.6; the check asks for more than
    // 0.3 and leaves room for where the grab lands.
    w.slide("options", "视距", 0.98f, 0.4f, "draw_distance grows (the slider shows its complement)",
            [](const Frame& x) { return prefNumber(x, "draw_distance") > 0.3; });
    w.slide("options", "总音量", 0.98f, 0.3f, "volume_master falls",
            [](const Frame& x) { return prefNumber(x, "volume_master", 1) < 0.6; });
    w.slide("options", "音效", 0.98f, 0.5f, "volume_effects falls",
            [](const Frame& x) { return prefNumber(x, "volume_effects", 1) < 0.8; });
    w.slide("options", "环境音", 0.98f, 0.6f, "volume_ambience falls",
            [](const Frame& x) { return prefNumber(x, "volume_ambience", 1) < 0.9; });
    // The interface size, applied when it is let go: the whole window is laid out again.
    {
        const std::optional<Widget> title = w.need("选项", "title");
        // The title's height stands for the scale of the whole layout and must shrink by more than
        // one pixel, so rounding alone does not pass. Without a title the height is 0, and the
        // check then fails.
        const float before = title ? title->y1 - title->y0 : 0.f;
        w.slide("options", "界面大小", 0.98f, 0.2f, "gui_scale rises and the screens shrink",
                [before](const Frame& x) {
                    const Widget* t = x.find("选项", "title");
                    const bool ok = prefNumber(x, "gui_scale") > 0.5 && t && t->y1 - t->y0 < before - 1.f;
                    if (!ok)
                        ADD_FAILURE() << "gui_scale " << prefText(x, "gui_scale") << ", the title " << before
                                      << " px tall before, " << (t ? t->y1 - t->y0 : 0.f) << " after";
                    return ok;
                });
    }
    // Boxes.
    {
        // The boxes are copied because all() points into the frame, which the clicks below
        // replace. Their places are taken once for all three clicks, which relies on a toggled box
        // not moving the others. The keys are listed in the order the boxes are drawn.
        std::vector<Widget> mutes;
        for (const Widget* c : g.last().all("checkbox"))
            if (c->id == "静音") mutes.push_back(*c);
        const char* const keys[] = {"mute_master", "mute_effects", "mute_ambience"};
        if (mutes.size() != 3) ADD_FAILURE() << "three mute boxes expected, " << mutes.size() << " drawn";
        for (size_t i = 0; i < mutes.size() && i < 3; ++i) {
            const Widget box = mutes[i];
            const double before = prefNumber(g.last(), keys[i]);
            const Frame& x = g.click(box);
            w.record("options", std::string("check box 'Mute' (") + keys[i] + ")", "mouse click",
                     std::string(keys[i]) + " " + prefText(x, keys[i]), prefNumber(x, keys[i]) != before);
        }
    }
    // Unset counts as 1 here, so the check passes only once a 0 has been stored.
    w.click("options", "垂直同步##vsync", "checkbox", "display_vsync 0",
            [](const Frame& x) { return prefNumber(x, "display_vsync", 1) == 0; });
    w.click("options", "多人游戏（下次启动时生效）##multiplayer", "checkbox", "multiplayer_enabled 1",
            [](const Frame& x) { return prefNumber(x, "multiplayer_enabled") == 1; });
    // The language: the window's title and the labels follow at once (the controls are named by
    // what they show, so in English the way back is the "Language" row).
    w.pick("options", "语言", 1, "language en; the title bar reads Driftwood", [&g](const Frame& x) {
        const Widget* t = x.find("Options", "title");
        return x.pref("language").asString() == "en" && t && t->text == "Options" && g.title() == "Driftwood";
    });
    // The row is now found as "Language", since its id follows the shown language. The way back to
    // Chinese is needed by the rest of the walk, whose labels are Chinese.
    w.pick("options", "Language", 0, "language zh; the title bar reads 漂流木 Driftwood",
           [&g](const Frame& x) {
               return x.pref("language").asString() == "zh" && g.title() == "漂流木 Driftwood";
           });

    // ---- Controls ----
    w.click("options", "按键设置", "button", "the controls window opens",
            [](const Frame& x) { return x.windowShown("ControlsWindow"); });
    // The dump is searched with find() first, so a dump without the controls entry fails the check
    // instead of being read.
    w.click("controls", "跳/key", "button", "the Jump row waits for a key", [](const Frame& x) {
        const Json* c = x.dump.find("ui") ? x.dump.at("ui").find("controls") : nullptr;
        return c && c->at("waiting").asString() == "Jump";
    });
    {
        // SDL numbers the letters in order from A = 4, so J, nine letters on, is 13. The key must
        // come right after the click that made the row wait for one.
        const Frame& x = g.press("j");
        // J is scancode 13.
        w.record("controls", "the waiting Jump row", "key J", "key_Jump " + prefText(x, "key_Jump"),
                 prefNumber(x, "key_Jump") == 13);
    }
    w.click("controls", "反转 Y 轴（鼠标和手柄）", "checkbox", "invert_y 1",
            [](const Frame& x) { return prefNumber(x, "invert_y") == 1; });
    // Either outcome is a default: the preference removed, or the scancode of Space, 44, stored.
    w.click("controls", "恢复默认", "button", "key_Jump back to Space",
            [](const Frame& x) { return x.pref("key_Jump").isNull() || prefNumber(x, "key_Jump") == 44; });
    w.click("controls", "关闭", "button", "the controls window closes",
            [](const Frame& x) { return !x.windowShown("ControlsWindow") && x.windowShown("OptionsWin"); });
    w.click("options", "返回", "button", "back to the main window",
            [](const Frame& x) { return x.windowShown("WindowMain") && !x.windowShown("OptionsWin"); });

    // ---- Help ----
    w.click("main menu", "帮助", "button", "the help window opens",
            [](const Frame& x) { return x.windowShown("WindowHelpTopics"); });
    w.pick("help", "主题", 2, "the shark's topic is shown", [](const Frame& x) {
        return x.dump.at("ui").at("helpTopic").asString().find("鲨鱼") != std::string::npos;
    });
    w.click("help", "返回", "button", "back to the main window (one click)",
            [](const Frame& x) { return x.windowShown("WindowMain"); });

    // ---- Daily reward ----
    w.click("main menu", "每日奖励", "button", "the daily reward window opens",
            [](const Frame& x) { return x.windowShown("DailyRewardWindow"); });
    {
        // The gold is kept as text by value, because the claim replaces the frame it came from.
        // The claim must both change it and leave nothing more to claim.
        const std::string gold = g.last().dump.at("gold").dump();
        w.click("daily reward", "领取", "button", "today's gold is claimed", [gold](const Frame& x) {
            return x.dump.at("gold").dump() != gold && !x.dump.at("ui").at("claimable").asBool();
        });
    }
    w.click("daily reward", "关闭", "button", "the window closes",
            [](const Frame& x) { return !x.windowShown("DailyRewardWindow"); });

    // ---- A new map ----
    w.click("main menu", "加载游戏", "button", "no maps yet: the new-game window opens with a notice",
            [](const Frame& x) {
                return x.windowShown("WindowNewGame") &&
                       !x.dump.at("ui").at("notification").asString().empty();
            });
    if (const std::optional<Widget> name = w.need("地图名称", "input")) {
        // The click gives the field the keys before the text is typed.
        g.click(*name);
        g.type("walk");
        // Making a map takes longer than the few frames after a click, so the check waits until
        // the map is ready, with 60 as the limit, and then judges the new frame. The map's id
        // "walk" also shows that the typed name arrived.
        w.click("new game", "创建并开始", "button", "the map 'walk' is made and played", [&g](const Frame&) {
            const Frame& x = g.step("wait-until /map/ready true 60\nframes 3");
            return x.dump.at("map").at("id").asString() == "walk" && x.windowShown("Hud");
        });
        // The typing is checked through the map's id above; this row only lists the input in the
        // table.
        w.record("new game", "name field", "mouse click, keys w a l k", "typed into the field", true);
    }
    // The hint is closed when it is there and no row is written when it is not. It goes before the
    // picture of the HUD is taken.
    if (g.last().windowShown("SteeringInfoScreen"))
        w.click("HUD", "明白了", "button", "the first-run hint goes",
                [](const Frame& x) { return !x.windowShown("SteeringInfoScreen"); });
    checkHudCorners(w, tag);

    // ---- The item windows ----
    w.click("HUD", "背包  I", "button", "the inventory opens",
            [](const Frame& x) { return x.windowShown("WindowInventory"); });
    if (const std::optional<Widget> slot = w.need("##inv0", "slot")) {
        const std::string item = slot->text;
        w.click("inventory", "##inv0", "slot", "the first stack is in hand",
                [](const Frame& x) { return x.dump.at("player").at("activeItem").asString() != "None"; });
        // Looked up again, since the click drew a new frame. The quick-bar ids count from 0, so
        // "##quick1" is the second slot and matches quickbar[1] in the dump.
        const std::optional<Widget> from = w.need("##inv0", "slot");
        if (const std::optional<Widget> to = w.need("##quick1", "slot"); from && to) {
            const Frame& x = g.dragOnto(*from, *to);
            w.record("inventory", "slot '" + item + "' onto quick-bar slot 2", "mouse drag",
                     "quickbar[1] " + x.dump.at("quickbar")[1].asString(),
                     x.dump.at("quickbar")[1].asString() != "None");
        }
    }
    w.click("inventory", "关闭", "button", "the inventory closes",
            [](const Frame& x) { return !x.windowShown("WindowInventory"); });
    w.click("HUD", "##quick0", "slot", "the hands slot: nothing in hand",
            [](const Frame& x) { return x.dump.at("player").at("activeItem").asString() == "None"; });
    w.click("HUD", "制作  C", "button", "the crafting window opens",
            [](const Frame& x) { return x.windowShown("CraftWindow"); });
    w.click("crafting", "##recipe0", "slot", "the first recipe's needs are shown",
            [](const Frame& x) { return x.find("制作", "button") != nullptr; });
    {
        // Whether the materials suffice is left open: a notice of either kind counts as an answer.
        w.click("crafting", "制作", "button", "crafting answers (made, or what is missing)",
                [](const Frame& x) { return !x.dump.at("ui").at("notification").asString().empty(); });
    }
    w.click("crafting", "关闭", "button", "the crafting window closes",
            [](const Frame& x) { return !x.windowShown("CraftWindow"); });
    w.click("HUD", "道具商店  B", "button", "the item shop opens",
            [](const Frame& x) { return x.windowShown("WindowItemShop"); });
    w.click("item shop", "##buy0", "slot", "the first item's price is shown",
            [](const Frame& x) { return x.find("购买", "button") != nullptr; });
    auto shopAmount = [](const Frame& x) {
        return x.dump.at("inventoryUi").at("itemShop").at("amount").asInt();
    };
    w.click("item shop", "+", "button", "the amount is 2",
            [&](const Frame& x) { return shopAmount(x) == 2; });
    w.click("item shop", "-", "button", "the amount is 1 again",
            [&](const Frame& x) { return shopAmount(x) == 1; });
    {
        // Two outcomes pass, a changed amount of gold or a notice, so the walk does not depend on
        // the price or on how much gold there is.
        const std::string gold = g.last().dump.at("gold").dump();
        w.click("item shop", "购买", "button", "bought (gold taken) or told why not", [gold](const Frame& x) {
            return x.dump.at("gold").dump() != gold || !x.dump.at("ui").at("notification").asString().empty();
        });
    }
    w.click("item shop", "关闭", "button", "the item shop closes",
            [](const Frame& x) { return !x.windowShown("WindowItemShop"); });

    // ---- The gold shop and the wait that stands in for a video ----
    w.click("HUD", "商店", "button", "the gold shop opens",
            [](const Frame& x) { return x.windowShown("Window_GoldPurchables"); });
    w.click("gold shop", "免费 +2 金币", "button", "the 15-second wait opens",
            [](const Frame& x) { return x.windowShown("WaitWindow"); });
    // Cancelling keeps the test from sitting out the wait, and the gold shop must still be open
    // beneath.
    w.click("wait", "取消", "button", "the wait ends without a reward", [](const Frame& x) {
        return !x.windowShown("WaitWindow") && x.windowShown("Window_GoldPurchables");
    });
    {
        const std::string gold = g.last().dump.at("gold").dump();
        const std::string note = g.last().dump.at("ui").at("notification").asString();
        std::optional<Widget> card;
        // Takes the first button of the shop that is neither the close button nor one with 金币
        // (gold coins) in its id, which leaves out the free coins clicked above. It is copied, as
        // the click replaces the frame.
        for (const Widget& x : g.last().widgets)
            if (!card && x.window == "##goldshop" && x.kind == "button" && x.id != "关闭" &&
                x.id.find("金币") == std::string::npos)
                card = x;
        if (card)
            w.click("gold shop", card->id, "button", "bought for gold, or told there is not enough",
                    [gold](const Frame& x) {
                        return x.dump.at("gold").dump() != gold ||
                               !x.dump.at("ui").at("notification").asString().empty();
                    });
        else
            ADD_FAILURE() << "no service card in the gold shop";
    }
    w.click("gold shop", "关闭", "button", "the gold shop closes",
            [](const Frame& x) { return !x.windowShown("Window_GoldPurchables"); });

    // ---- The game menu, the map list and the way out ----
    w.click("HUD", "菜单", "button", "the game menu opens and the game stands still", [](const Frame& x) {
        return x.windowShown("Overlay_Menu") && x.dump.at("time").at("fixedTimeScale").asNumber() == 0;
    });
    w.click("game menu", "继续游戏", "button", "play goes on",
            [](const Frame& x) { return !x.windowShown("Overlay_Menu") && x.windowShown("Hud"); });
    w.click("HUD", "菜单", "button", "the game menu again",
            [](const Frame& x) { return x.windowShown("Overlay_Menu"); });
    w.click("game menu", "加载游戏", "button", "the map list shows 'walk'",
            [](const Frame& x) { return x.windowShown("WindowGameList") && x.find("walk", "button"); });
    w.click("map list", "walk", "button", "the map is chosen",
            [](const Frame& x) { return x.windowShown("LocalMapInfoColumn") && x.find("开始", "button"); });
    w.click("map list", "开始", "button", "the map is played again", [&g](const Frame&) {
        const Frame& x = g.step("wait-until /map/ready true 60\nframes 3");
        return x.windowShown("Hud") && !x.windowShown("Overlay_Menu");
    });
    w.click("HUD", "菜单", "button", "the game menu",
            [](const Frame& x) { return x.windowShown("Overlay_Menu"); });
    // This must be the last step: the game does not answer after the click, so clickToQuit() is
    // used and the process is waited for. No status within 60 seconds, or one other than 0, fails
    // the row.
    if (const std::optional<Widget> quit = w.need("退出游戏", "button")) {
        g.clickToQuit(*quit);
        const auto status = g.waitExit(std::chrono::seconds(60));
        w.record("game menu", "button 'Quit game'", "mouse click", "the game saves and ends with status 0",
                 status && *status == 0);
    }
}

// One whole run: start the game, prepare the window if asked, walk, print the table. The display
// and the game belong to this function, so each test has its own. The language is fixed to "zh"
// because the walk finds controls by their Chinese labels.
void runWalk(int width, int height, bool shrinkThenFullscreen, const std::string& tag) {
    RealWindow g(width, height, "zh");
    // A machine without the virtual display skips the test. This has to come before the next line,
    // which turns any other failure to start into a failed test.
    if (g.xvfbMissing()) GTEST_SKIP() << g.failure();
    ASSERT_TRUE(g.failure().empty()) << g.failure();
    Walker w(g);
    if (shrinkThenFullscreen) {
        // Made smaller by hand, then F11: nothing here grants full screen, the window keeps its size
        // and the frame must follow the window, not the full screen it asked for.
        const Frame& r = g.resize(960, 540);
        w.record("window", "its size", "xdotool windowsize 960 540",
                 "the frame is " + std::to_string(r.width) + "x" + std::to_string(r.height),
                 r.width == 960 && r.height == 540);
        // The key is sent once the resize has been seen, so the frame must still be 960 x 540
        // while the preference says full screen. The walk then starts with full screen on.
        const Frame& f = g.press("F11");
        w.record("window", "F11", "key F11",
                 "display_fullscreen " + prefText(f, "display_fullscreen") + ", the frame " +
                     std::to_string(f.width) + "x" + std::to_string(f.height),
                 prefNumber(f, "display_fullscreen") == 1 && f.width == 960 && f.height == 540);
    }
    // The fatal check inside leaves only that function, so the table is printed even when the walk
    // stopped early. The game's state and log follow only after a failure.
    walkEverything(w, tag);
    std::printf("The walk at %s:\n%s", tag.c_str(), w.table().c_str());
    if (::testing::Test::HasFailure()) std::printf("%s\n", g.describe().c_str());
}

TEST(RealWindowWalk, EveryControlAnswersThePointerAndTheKeysAt1280x720) {
    runWalk(1280, 720, false, "1280x720");
}

// At 800 wide the size section takes its other branch, going up to 1280 × 720 first and then back.
TEST(RealWindowWalk, EveryControlAnswersThePointerAndTheKeysAtTheSmallestWindow) {
    runWalk(800, 600, false, "800x600");
}

// Starts at 1280 x 720 and is shrunk to 960 x 540 before the walk, so the tag names the size the
// walk really runs at.
TEST(RealWindowWalk, EveryControlAnswersAfterF11InAWindowShrunkByHand) {
    runWalk(1280, 720, true, "960x540-F11");
}

}  // namespace
