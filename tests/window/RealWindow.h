#pragma once
// The built game in a real window on a private X display, played with real X input events: the
// pointer moves and clicks, keys go down and up through the XTEST extension (xdotool), as a
// player's hands would. The game runs a script that waits between steps: each step hands it a few
// commands (usually just frames), after which it writes what it drew (the rectangles of the
// controls of the frame, `ui-rects`) and its state (`dump`). Tests find a control there and click
// it where the game drew it. Pictures are taken of the whole screen with xwd.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Json.h"
#include "support/EngineFixture.h"
#include "support/GlTestContext.h"

namespace realwin {

// One control of the frame, as the game noted it (pixels from the window's top-left).
struct Widget {
    std::string window, id, kind, text;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float textWidth = 0, room = 0;
    bool focused = false;  // where the keys and the pad are
    float cx() const { return (x0 + x1) * 0.5f; }
    float cy() const { return (y0 + y1) * 0.5f; }
    bool contains(float x, float y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// What the game drew and held after a step.
struct Frame {
    Json dump;
    std::vector<Widget> widgets;
    unsigned long windowId = 0;
    int x = 0, y = 0, width = 0, height = 0;  // the window on the screen
    bool fullscreen = false;
    // The window's input as the game saw it: the pointer, its buttons (SDL's mask: 1 the left),
    // the keys held (SDL scancodes).
    int pointerX = 0, pointerY = 0, buttons = 0;
    std::vector<int> keys;
    bool keyHeld(int scancode) const;
    // The first control with this id (and kind, when given); nullptr when none was drawn.
    const Widget* find(const std::string& id, const std::string& kind = "") const;
    std::vector<const Widget*> all(const std::string& kind) const;
    // A preference's value as the dump writes it (null when unset).
    const Json& pref(const std::string& key) const;
    bool windowShown(const std::string& name) const;
};

// An original text as a game in `language` shows it (the built catalogues).
std::string shownText(const std::string& original, const std::string& language);

// A screen picture (RGB) decoded from xwd's output.
struct ScreenShot {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(int x, int y) const {
        return &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
    }
    // Writes it as a PNG (for people to look at).
    bool savePng(const std::string& path) const;
};
// Decodes a ZPixmap xwd file of 24 or 32 bits per pixel; false when it is not one.
bool decodeXwd(const std::string& bytes, ScreenShot& out, std::string& error);

class RealWindow {
public:
    // Starts a private display and the game on it in a window of that size (0: as the game
    // chooses), in that language (written as the preference before the first frame). extraArgs
    // go on its command line last (a second --data-dir there wins).
    RealWindow(int width, int height, const std::string& language,
               const std::vector<std::string>& extraArgs = {});
    ~RealWindow();
    RealWindow(const RealWindow&) = delete;
    RealWindow& operator=(const RealWindow&) = delete;

    // Empty when the display and the game started; otherwise why not.
    const std::string& failure() const { return failure_; }
    bool xvfbMissing() const { return display_.name.empty(); }

    // Runs the commands in the game (script lines), then reports the frame it drew last. The
    // previous report stays in last() when the game does not answer (and the test fails).
    const Frame& step(const std::string& commands = "frames 3");
    const Frame& last() const { return last_; }

    // Real input. Each waits until the game's own input shows it (the pointer there, the button or
    // key down or up), then for a few frames more, and returns the last.
    const Frame& moveTo(float x, float y);
    const Frame& button(int button, bool down);
    const Frame& click(const Widget& w, int button = 1);
    const Frame& clickAt(float x, float y, int button = 1);
    // A click after which the game is expected to end (nothing answers it).
    void clickToQuit(const Widget& w);
    // A key pressed and let go (xdotool's key names: Down, Return, Escape, F11, Tab, i).
    const Frame& press(const std::string& key);
    // Drags within the control from one fraction of its width to another, at its middle height.
    const Frame& drag(const Widget& w, float fromFraction, float toFraction);
    // Drags from one control's centre onto another's.
    const Frame& dragOnto(const Widget& from, const Widget& to);
    // Typed text, key by key.
    const Frame& type(const std::string& text);
    // The window resized from outside (a display without a window manager lets it happen).
    const Frame& resize(int width, int height);

    // The whole screen as xwd sees it.
    std::optional<ScreenShot> screenshot();
    // The window's title as the X server holds it.
    std::string title();
    // Waits for the game to end by itself; its exit status.
    std::optional<int> waitExit(std::chrono::seconds timeout);
    // What a failed check should show: the game's state, the end of its error output and log.
    std::string describe() const;
    std::string file(const std::string& leaf) const { return dir_.file(leaf); }

private:
    int xdotool(const std::string& args, std::string* out = nullptr);
    // Steps a frame at a time until the game's input shows what was sent, then the frames for it
    // to take effect; a failure when it never arrives.
    const Frame& awaitInput(const std::string& what, const std::function<bool(const Frame&)>& arrived,
                            int settleFrames = 3);
    void stop();

    XvfbDisplay display_;
    TempDir dir_;
    std::string failure_;
    int pid_ = -1;
    std::optional<int> status_;
    int steps_ = 0;
    Frame last_;
};

}  // namespace realwin
