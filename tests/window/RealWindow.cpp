/*
 * Runs the game as a child process on a virtual X display and drives it with real pointer and key
 * events. Control goes through files: each step appears as a script that the game is waiting for,
 * and ends by making the game write its state and its controls, which are read back into the frame
 * that the caller gets. Input goes through xdotool and is then awaited by stepping single frames
 * until the game itself reports it. Frames are replaced at each answered step, so coordinates and
 * window ids always come from the newest one. Screen pictures are taken apart from this, from the
 * display's root window.
 */
#include "RealWindow.h"

#include <fcntl.h>
#include <signal.h>
#include <stb_image_write.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/Tr.h"

namespace realwin {

namespace {

void writeWhole(const std::string& path, const std::string& text) {
    // Under another name first: the game never reads half a file.
    std::ofstream(path + ".part", std::ios::binary) << text;
    // The temporary stream above is destroyed at the end of its statement, so the text is flushed
    // and closed by now. A rename inside one directory puts the whole file in place at once.
    std::filesystem::rename(path + ".part", path);
}

float num(const Json& j) {
    return static_cast<float>(j.asNumber());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Frames

namespace {

// The test's own lookups follow the built catalogues in `language`.
void speak(const std::string& language) {
    // The catalogues are bound once per test process; the language may change with every call, as
    // tests in several languages share the process.
    static bool bound = false;
    if (!bound) {
        i18n::setup(DW_LOCALE_DIR);
        bound = true;
    }
    if (i18n::language() != language) i18n::setLanguage(language);
}

// What a control named by its original text is called in `language`: the controls note what they
// show, so a test that names them in Chinese finds them in English too. A name may end in an id
// of its own ("全屏（F11）##fullscreen", "跳/key"), which stays as it is.
std::vector<std::string> shownNames(const std::string& id, const std::string& language) {
    speak(language);
    // The cut is at the first "##", or else at the last slash: "跳/key" gives the base "跳" and the
    // rest "/key". Only the base is looked up, and the rest is put back behind the translation.
    size_t cut = id.find("##");
    if (cut == std::string::npos) cut = id.rfind('/');
    const std::string base = id.substr(0, cut), rest = cut == std::string::npos ? "" : id.substr(cut);
    std::vector<std::string> out;
    // One original text can have two translations, a plain one and one under the "button" context,
    // so both are candidates. One equal to the base is dropped, since the caller has already tried
    // that name.
    for (const char* shown : {i18n::tr(base.c_str()), i18n::trc("button", base.c_str())})
        if (base != shown) out.push_back(shown + rest);
    return out;
}

}  // namespace

std::string shownText(const std::string& original, const std::string& language) {
    speak(language);
    return i18n::tr(original.c_str());
}

// The name is tried as given first, and only then in the language that this frame's dump reports,
// so an id without text needs no translation. An empty kind matches every kind. The pointer leads
// into this frame's widgets: one taken from the window's last frame must be copied if it is needed
// after another step.
const Widget* Frame::find(const std::string& id, const std::string& kind) const {
    for (const Widget& w : widgets)
        if (w.id == id && (kind.empty() || w.kind == kind)) return &w;
    const Json* ui = dump.find("ui");
    const Json* language = ui ? ui->find("language") : nullptr;
    if (!language || language->isNull() || language->asString() == i18n::kOriginalLanguage) return nullptr;
    for (const std::string& name : shownNames(id, language->asString()))
        for (const Widget& w : widgets)
            if (w.id == name && (kind.empty() || w.kind == kind)) return &w;
    return nullptr;
}

std::vector<const Widget*> Frame::all(const std::string& kind) const {
    std::vector<const Widget*> out;
    for (const Widget& w : widgets)
        if (w.kind == kind) out.push_back(&w);
    return out;
}

const Json& Frame::pref(const std::string& key) const {
    // A missing key gives a reference to this shared null value, which outlives the frame, so a
    // caller can ask without checking first.
    static const Json none;
    const Json* prefs = dump.find("prefs");
    const Json* v = prefs ? prefs->find(key) : nullptr;
    return v ? *v : none;
}

bool Frame::keyHeld(int scancode) const {
    for (int k : keys)
        if (k == scancode) return true;
    return false;
}

// A window that the dump does not list counts as hidden, so a misspelt name also gives false.
bool Frame::windowShown(const std::string& name) const {
    const Json* ui = dump.find("ui");
    const Json* w = ui ? ui->find("windows") : nullptr;
    const Json* v = w ? w->find(name) : nullptr;
    return v && v->asBool();
}

// ---------------------------------------------------------------------------------------------
// Pictures

bool decodeXwd(const std::string& d, ScreenShot& out, std::string& error) {
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<unsigned char>(d[at])) << 24 |
               static_cast<uint32_t>(static_cast<unsigned char>(d[at + 1])) << 16 |
               static_cast<uint32_t>(static_cast<unsigned char>(d[at + 2])) << 8 |
               static_cast<uint32_t>(static_cast<unsigned char>(d[at + 3]));
    };
    // The fields read below lie in the first 25 words of 4 bytes, hence 100 bytes; u32 itself
    // checks no bounds.
    if (d.size() < 100) {
        error = "not an xwd file (" + std::to_string(d.size()) + " bytes)";
        return false;
    }
    // The header: 25 big-endian words, then the window name, then the colour map (12 bytes each).
    const uint32_t headerSize = u32(0), format = u32(8), width = u32(16), height = u32(20);
    const uint32_t byteOrder = u32(28), bitsPerPixel = u32(44), bytesPerLine = u32(48);
    const uint32_t redMask = u32(56), greenMask = u32(60), blueMask = u32(64), colours = u32(76);
    constexpr uint32_t kZPixmap = 2;
    if (format != kZPixmap || (bitsPerPixel != 32 && bitsPerPixel != 24) || width == 0 || height == 0 ||
        width > 16384 || height > 16384) {
        error = "an xwd picture this test does not read (format " + std::to_string(format) + ", " +
                std::to_string(bitsPerPixel) + " bits)";
        return false;
    }
    // The pixels start behind the header, whose size includes the window name, and the colour map.
    // With a header of 107 bytes and 256 colours that is 107 + 256 * 12 = 3179.
    const size_t pixels = static_cast<size_t>(headerSize) + static_cast<size_t>(colours) * 12;
    if (d.size() < pixels + static_cast<size_t>(bytesPerLine) * height) {
        error = "the xwd picture is cut short";
        return false;
    }
    // How far a channel's mask sits from bit 0: 0xFF0000 gives 16, 0xFF gives 0. The test for a
    // zero mask keeps the loop from running for ever.
    auto shiftOf = [](uint32_t mask) {
        int s = 0;
        while (mask && !(mask & 1u)) {
            mask >>= 1;
            ++s;
        }
        return s;
    };
    const int rs = shiftOf(redMask), gs = shiftOf(greenMask), bs = shiftOf(blueMask);
    const size_t bytes = bitsPerPixel / 8;
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.rgb.resize(static_cast<size_t>(width) * height * 3);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // Rows are bytesPerLine apart, not width * bytes, because a row may be padded at its
            // end.
            const size_t at = pixels + static_cast<size_t>(y) * bytesPerLine + x * bytes;
            uint32_t v = 0;
            for (size_t k = 0; k < bytes; ++k) {
                const uint32_t b = static_cast<unsigned char>(d[at + k]);
                // Byte order 0 means the least significant byte comes first: B2 FF B8 00 becomes
                // 0x00B8FFB2, which the masks FF0000, FF00 and FF split into 184, 255, 178.
                v |= byteOrder == 0 ? b << (8 * k) : b << (8 * (bytes - 1 - k));
            }
            unsigned char* p = &out.rgb[(static_cast<size_t>(y) * width + x) * 3];
            p[0] = static_cast<unsigned char>((v & redMask) >> rs);
            p[1] = static_cast<unsigned char>((v & greenMask) >> gs);
            p[2] = static_cast<unsigned char>((v & blueMask) >> bs);
        }
    return true;
}

bool ScreenShot::savePng(const std::string& path) const {
    return stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3) != 0;
}

// ---------------------------------------------------------------------------------------------
// The game

RealWindow::RealWindow(int width, int height, const std::string& language,
                       const std::vector<std::string>& extraArgs) {
    if (display_.name.empty()) {
        failure_ = "Xvfb is not installed (package xvfb)";
        return;
    }
    if (runCommand("command -v xdotool >/dev/null && command -v xwd >/dev/null") != 0) {
        failure_ = "xdotool and xwd are needed (packages xdotool, x11-apps)";
        return;
    }
    std::filesystem::create_directories(file("data"));
    // The script only sets up and then waits for go1, after which it includes step1.txt. Both are
    // written by the first call of step, and each step's script ends with the same wait for the
    // next.
    writeWhole(file("script.txt"), "realtime on\npref language " + language + "\nwait-file " + file("go1") +
                                       " 600\ninclude " + file("step1.txt") + "\n");
    std::vector<std::string> args = {
        builtProgram("driftwood"), "--data-dir", file("data"), "--seed", "7", "--script", file("script.txt")};
    // A width of 0 leaves both options out, so the game picks its own size, as the display test
    // needs to see the stored one.
    if (width > 0)
        args.insert(args.end(), {"--width", std::to_string(width), "--height", std::to_string(height)});
    // The caller's arguments go last, behind the defaults, even where they name the same option
    // again, such as --data-dir.
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    const std::string out = file("stdout.txt"), err = file("stderr.txt");
    pid_ = fork();
    if (pid_ < 0) {
        failure_ = "fork failed";
        return;
    }
    if (pid_ == 0) {
        // The game goes with the test, whatever happens to it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Set after the fork, so only the game's environment changes and not that of the test
        // process.
        display_.setGameEnvironment();
        execWithOutputs(args, out, err);
    }
    // The first answer proves that the game runs and brings the window id that the xdotool calls
    // are aimed at.
    const Frame& first = step("frames 3");
    if (first.windowId == 0) {
        failure_ = "the game did not start: " + describe();
        return;
    }
}

RealWindow::~RealWindow() {
    // The game is stopped before the copy so that it no longer writes into the directory being
    // copied.
    stop();
    // For a look afterwards: the steps, the frames' controls and dumps, the log.
    if (std::getenv("DW_KEEP_TEST_DIRS")) {
        // With an error code, a failed copy is passed over instead of throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::copy(dir_.path, dir_.path + "-kept", std::filesystem::copy_options::recursive, ec);
    }
}

void RealWindow::stop() {
    // A stored status means the process has been reaped, and its pid may by now belong to another,
    // so no signal is sent.
    if (pid_ <= 0 || status_) return;
    kill(pid_, SIGTERM);
    // This asks whether a status exists, not whether it is zero: a clean exit with 0 also counts
    // as ended. The second wait reaps the killed process.
    if (!waitExit(std::chrono::seconds(10))) {
        kill(pid_, SIGKILL);
        waitExit(std::chrono::seconds(30));
    }
}

// Gives the exit code, -1 when a signal ended the game, or nothing when the time ran out. The
// deadline is checked after waitpid, so a timeout of zero still looks once. The status is kept,
// and later calls return it without waiting.
std::optional<int> RealWindow::waitExit(std::chrono::seconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!status_ && pid_ > 0) {
        int st = 0;
        if (waitpid(pid_, &st, WNOHANG) == pid_) {
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
            break;
        }
        if (std::chrono::steady_clock::now() >= end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status_;
}

// Runs the commands in the game and returns the frame that followed them. Step 3 writes step3.txt,
// whose end writes rects3.json and dump3.json and then waits for go4. Once the game has ended, the
// last frame comes back unchanged and without a failure. The reference is to the one stored frame,
// so it shows newer contents after the next step.
const Frame& RealWindow::step(const std::string& commands) {
    if (pid_ <= 0 || status_) return last_;
    const int n = ++steps_;
    const std::string rects = file("rects" + std::to_string(n) + ".json");
    const std::string dump = file("dump" + std::to_string(n) + ".json");
    std::string text = commands;
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += "ui-rects " + rects + "\ndump " + dump + "\n";
    text += "wait-file " + file("go" + std::to_string(n + 1)) + " 600\ninclude " +
            file("step" + std::to_string(n + 1) + ".txt") + "\n";
    // The script must be in place before its go file, because the game includes it as soon as the
    // go file appears.
    writeWhole(file("step" + std::to_string(n) + ".txt"), text);
    writeWhole(file("go" + std::to_string(n)), "go\n");
    // The game answers within a few frames; a slow machine under load gets a minute and more.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (;;) {
        std::optional<Json> d, r;
        if (std::filesystem::exists(dump) && std::filesystem::exists(rects)) {
            d = Json::parse(readWholeFile(dump));
            r = Json::parse(readWholeFile(rects));
        }
        // Both answers must have been read; until then the loop looks again.
        if (d && r) {
            Frame f;
            f.dump = *d;
            for (const Json& w : r->at("widgets").items()) {
                Widget x;
                x.window = w.at("window").asString();
                x.id = w.at("id").asString();
                x.kind = w.at("kind").asString();
                x.text = w.at("text").asString();
                const Json& rc = w.at("rect");
                x.x0 = num(rc[0]);
                x.y0 = num(rc[1]);
                x.x1 = num(rc[2]);
                x.y1 = num(rc[3]);
                x.textWidth = num(w.at("textWidth"));
                x.room = num(w.at("room"));
                x.focused = w.at("focused").asBool();
                f.widgets.push_back(std::move(x));
            }
            const Json& win = r->at("window");
            f.windowId = static_cast<unsigned long>(win.at("id").asNumber());
            f.x = win.at("x").asInt();
            f.y = win.at("y").asInt();
            f.width = win.at("width").asInt();
            f.height = win.at("height").asInt();
            f.fullscreen = win.at("fullscreen").asBool();
            const Json& p = r->at("pointer");
            f.pointerX = p.at("x").asInt();
            f.pointerY = p.at("y").asInt();
            f.buttons = p.at("buttons").asInt();
            for (const Json& k : r->at("keys").items())
                f.keys.push_back(k.asInt());
            // This ends the life of the previous frame's widgets and of pointers to them.
            last_ = std::move(f);
            return last_;
        }
        // A game that has exited will not answer, so the loop gives up at once instead of using up
        // the two minutes.
        if (waitExit(std::chrono::seconds(0)) || std::chrono::steady_clock::now() >= end) {
            ADD_FAILURE() << "the game did not answer step " << n << " (" << commands << ")\n" << describe();
            return last_;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
}

int RealWindow::xdotool(const std::string& args, std::string* out) {
    // The pointer's place asked last: a round trip after the input, so the server has turned it
    // into the game's events before the next step starts counting frames (a busy machine delays
    // the server too).
    return runCommand("DISPLAY=" + display_.name + " xdotool " + args + " getmouselocation 2>&1", out);
}

const Frame& RealWindow::awaitInput(const std::string& what, const std::function<bool(const Frame&)>& arrived,
                                    int settleFrames) {
    // The server passes the events on in its own time (a busy machine slows it too): the frames
    // are counted from when the game has them.
    for (int i = 0; i < 600 && !arrived(last_); ++i) {
        step("frames 1");
        if (status_) break;
    }
    if (!arrived(last_)) ADD_FAILURE() << "the game never saw " << what;
    return settleFrames > 0 ? step("frames " + std::to_string(settleFrames)) : last_;
}

namespace {
// SDL's scancodes of the keys the tests press, by xdotool's key names.
int scancodeOf(const std::string& key) {
    // Letters and digits run in sequence: "c" is 4 + 2 = 6 and "2" is 30 + 1 = 31. Zero comes
    // after nine, at 39, so it has its own line. A key that is not known gives -1.
    if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z') return 4 + (key[0] - 'a');
    if (key.size() == 1 && key[0] >= '1' && key[0] <= '9') return 30 + (key[0] - '1');
    if (key == "0") return 39;
    if (key == "Return") return 40;
    if (key == "Escape") return 41;
    if (key == "Tab") return 43;
    if (key == "space") return 44;
    if (key == "underscore" || key == "minus") return 45;
    if (key == "F11") return 68;
    if (key == "Right") return 79;
    if (key == "Left") return 80;
    if (key == "Down") return 81;
    if (key == "Up") return 82;
    return -1;
}
}  // namespace

const Frame& RealWindow::moveTo(float x, float y) {
    // Cut to whole pixels once, so the place asked for and the place waited for are the same:
    // 412.5 becomes 412 in both.
    const int px = static_cast<int>(x), py = static_cast<int>(y);
    xdotool("mousemove --window " + std::to_string(last_.windowId) + " " + std::to_string(px) + " " +
            std::to_string(py));
    return awaitInput("the pointer at (" + std::to_string(px) + ", " + std::to_string(py) + ")",
                      [=](const Frame& f) { return f.pointerX == px && f.pointerY == py; });
}

const Frame& RealWindow::button(int button, bool down) {
    xdotool(std::string(down ? "mousedown " : "mouseup ") + std::to_string(button));
    // The game reports its buttons as bits, with button 1 in bit 0: button 3 has the mask 1 << 2 =
    // 4.
    const int mask = 1 << (button - 1);
    return awaitInput(std::string("button ") + std::to_string(button) + (down ? " down" : " up"),
                      [=](const Frame& f) { return ((f.buttons & mask) != 0) == down; });
}

const Frame& RealWindow::clickAt(float x, float y, int b) {
    // Pixels of the window: xdotool moves the real pointer there and, once the game has seen it
    // arrive (as a hand's pointer does before it clicks), presses the real button and lets go.
    moveTo(x, y);
    button(b, true);
    return button(b, false);
}

const Frame& RealWindow::click(const Widget& w, int b) {
    // The centre is worked out before the call, so the widget may belong to the frame that the
    // first move replaces.
    return clickAt(w.cx(), w.cy(), b);
}

void RealWindow::clickToQuit(const Widget& w) {
    moveTo(w.cx(), w.cy());
    button(1, true);
    // The script waits for a step that never comes: the game leaves first.
    xdotool("mouseup 1");
}

const Frame& RealWindow::press(const std::string& key) {
    // Held until the game has seen it, as fingers do: the game reads keys once a frame.
    const int code = scancodeOf(key);
    if (code < 0) ADD_FAILURE() << "no scancode known for the key " << key;
    xdotool("keydown " + key);
    // Let go as soon as the game has it: the toolkit repeats a key held a quarter of a second.
    awaitInput(
        "the key " + key + " down", [=](const Frame& f) { return f.keyHeld(code); }, 0);
    xdotool("keyup " + key);
    return awaitInput("the key " + key + " up", [=](const Frame& f) { return !f.keyHeld(code); });
}

// Each character is a full press and release. Space and underscore need xdotool's names; a capital
// letter has no scancode here and is reported by press.
const Frame& RealWindow::type(const std::string& text) {
    for (char c : text) {
        std::string key(1, c);
        if (c == ' ') key = "space";
        if (c == '_') key = "underscore";
        press(key);
    }
    return last_;
}

// The ends are fractions of the control's width, 0 at its left edge and 1 at its right. On a
// control from 100 to 300, a drag from 0.25 to 0.75 presses at 150, passes 200 and lets go at 250.
const Frame& RealWindow::drag(const Widget& w, float from, float to) {
    const float y = w.cy();
    auto x = [&](float f) { return w.x0 + (w.x1 - w.x0) * f; };
    moveTo(x(from), y);
    button(1, true);
    moveTo(x((from + to) * 0.5f), y);
    moveTo(x(to), y);
    return button(1, false);
}

const Frame& RealWindow::dragOnto(const Widget& from, const Widget& to) {
    moveTo(from.cx(), from.cy());
    button(1, true);
    moveTo((from.cx() + to.cx()) * 0.5f, (from.cy() + to.cy()) * 0.5f);
    moveTo(to.cx(), to.cy());
    return button(1, false);
}

// xdotool waits for the window's size to change, then the game gets three frames to follow. The
// new size is not checked here; the returned frame tells it.
const Frame& RealWindow::resize(int width, int height) {
    xdotool("windowsize --sync " + std::to_string(last_.windowId) + " " + std::to_string(width) + " " +
            std::to_string(height));
    return step("frames 3");
}

// The picture is of the whole screen, so a control's place in it is the window's x and y plus the
// control's own. No picture comes back if xwd fails; one that cannot be decoded is also a test
// failure.
std::optional<ScreenShot> RealWindow::screenshot() {
    const std::string path = file("screen.xwd");
    if (runCommand("xwd -silent -root -display " + display_.name + " -out " + path) != 0) return std::nullopt;
    ScreenShot s;
    std::string err;
    if (!decodeXwd(readWholeFile(path), s, err)) {
        ADD_FAILURE() << err;
        return std::nullopt;
    }
    return s;
}

std::string RealWindow::title() {
    std::string out;
    xdotool("getwindowname " + std::to_string(last_.windowId), &out);
    // Only the first line is the title, since every xdotool call also prints the pointer's place
    // after it.
    return out.substr(0, out.find('\n'));
}

// Only the ends of the error output and the log are given, to keep failure messages readable; the
// directory's path leads to the rest.
std::string RealWindow::describe() const {
    std::string s = "game in " + dir_.path;
    if (status_) s += ", exit status " + std::to_string(*status_);
    s += "\n--- stderr:\n" + lastPartOf(readWholeFile(file("stderr.txt")), 3000);
    s += "\n--- log:\n" + lastPartOf(readWholeFile(file("data/driftwood.log")), 4000);
    return s;
}

}  // namespace realwin
