/*
 * Runs text scripts against a game session line by line, handing control back whenever game time
 * has to pass. The host calls next(), simulates one frame with the returned dt, reports it through
 * frameDone() and repeats until the script ends or fails. A line loses its comment, is split into
 * words, looked up in the registry and run; the command may call back into the runner to ask for
 * frames, seconds or a wait, or to insert more lines. Such requests are kept as runner state,
 * which next() serves before it reads another line.
 */
#include "session/Script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "formats/map/MapFormat.h"
#include "session/GameSession.h"

void ScriptRegistry::add(ScriptCommand c) {
    std::string n = c.name;
    // Two areas claiming one command would silently shadow each other: fail loudly at start-up.
    if (commands_.count(n)) {
        std::fprintf(stderr, "script command '%s' is registered twice\n", n.c_str());
        std::abort();
    }
    commands_[n] = std::move(c);
}

const ScriptCommand* ScriptRegistry::find(const std::string& name) const {
    auto it = commands_.find(name);
    return it == commands_.end() ? nullptr : &it->second;
}

ScriptRegistry& ScriptRegistry::instance() {
    // Filled inside the static's initializer, so the first caller already gets the complete table
    // and later calls reuse it. A name clash therefore aborts at that first use.
    static ScriptRegistry r = [] {
        ScriptRegistry reg;
        registerAllScriptCommands(reg);
        return reg;
    }();
    return r;
}

// The line say "a b" c gives three words: say, a b and c. A quote groups only at the start of a
// word, so a"b stays as written, and "" gives an empty word rather than none.
std::optional<std::vector<std::string>> splitScriptWords(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= line.size()) break;
        std::string w;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                if (line[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                // Inside quotes a backslash makes the next character literal, so \" does not close
                // the word.
                if (line[i] == '\\' && i + 1 < line.size()) ++i;
                w += line[i++];
            }
            if (!closed) return std::nullopt;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t')
                w += line[i++];
        }
        out.push_back(std::move(w));
    }
    return out;
}

bool argInt(const std::string& s, int& v, std::string& err) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars stops at the first character it cannot use: 12x parses as 12 with the pointer
    // short of the end, which the second test rejects. v may already hold 12 by then, so callers
    // must go by the return value.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) {
        err = "'" + s + "' is not a whole number";
        return false;
    }
    return true;
}

bool argFloat(const std::string& s, float& v, std::string& err) {
    try {
        size_t used = 0;
        v = std::stof(s, &used);
        // stof accepts trailing text, inf and nan, hence both tests. The throw lands in the catch
        // below along with stof's own exceptions, so each kind of bad value gives the same
        // message.
        if (used != s.size() || !std::isfinite(v)) throw std::invalid_argument(s);
        return true;
    } catch (...) {
        err = "'" + s + "' is not a number";
        return false;
    }
}

bool argCoord(const std::string& s, float& v, std::string& err) {
    if (!argFloat(s, v, err)) return false;
    if (std::fabs(v) <= mapfile::kMaxWorldCoordinate) return true;
    err = "'" + s + "' is outside the world (at most " +
          std::to_string(static_cast<int>(mapfile::kMaxWorldCoordinate)) + " either way)";
    return false;
}

bool argIntIn(const std::string& s, int lo, int hi, int& v, std::string& err) {
    if (!argInt(s, v, err)) return false;
    if (v >= lo && v <= hi) return true;
    err = "'" + s + "' is not from " + std::to_string(lo) + " to " + std::to_string(hi);
    return false;
}

namespace {

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) {
        // getline removes only the \n; a \r left from a Windows line ending would stick to the
        // last word. Empty lines are kept so that line numbers match the source text.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        out.push_back(l);
    }
    return out;
}

}  // namespace

ScriptRunner::ScriptRunner(GameSession& session, std::string text, std::string sourceName)
    : session_(session), source_(std::move(sourceName)) {
    insertNext(text, source_);
}

bool ScriptRunner::insertNext(const std::string& text, const std::string& sourceName) {
    // The constructor's own insert counts too, which leaves 999 for commands before the first
    // frame.
    if (++insertsSinceFrame_ > kMaxInsertsPerFrame) return false;
    sources_.push_back(sourceName);
    std::vector<Line> add;
    int n = 0;
    for (std::string& l : splitLines(text))
        add.push_back({std::move(l), sources_.size() - 1, ++n});
    // While a command runs, pos_ is already past its line, so the new lines come right after that
    // command and pos_ itself stays valid.
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(pos_), std::make_move_iterator(add.begin()),
                  std::make_move_iterator(add.end()));
    return true;
}

void ScriptRunner::requestFrames(int n, float dt) {
    framesLeft_ = n;
    frameDt_ = dt;
}

void ScriptRunner::requestSeconds(float s) {
    secondsLeft_ = s;
    inSeconds_ = s > 0;
}

void ScriptRunner::requestWait(std::function<bool()> done, float seconds,
                               std::function<std::string()> timeoutMessage) {
    if (done()) return;
    waitDone_ = std::move(done);
    waitLeft_ = seconds;
    waitMessage_ = std::move(timeoutMessage);
    // The line before pos_ is the one that asked for the wait. Its place is noted now because the
    // timeout is reported frames later.
    waitWhere_ = pos_ > 0 ? sources_[lines_[pos_ - 1].source] + ":" + std::to_string(lines_[pos_ - 1].number)
                          : source_;
}

void ScriptRunner::setRealtime(bool on) {
    realtime_ = on;
    // Without this the first real-time frame would be measured from a stale time point.
    lastFrame_ = std::chrono::steady_clock::now();
}

float ScriptRunner::frameTime(float scripted) {
    if (!realtime_) return scripted;
    using clock = std::chrono::steady_clock;
    const auto due = lastFrame_ + std::chrono::duration_cast<clock::duration>(
                                      std::chrono::duration<double>(kRealtimeFrame));
    auto now = clock::now();
    if (now < due) {
        std::this_thread::sleep_until(due);
        now = clock::now();
    }
    const float real = std::chrono::duration<float>(now - lastFrame_).count();
    // Measured from the actual wake-up, not from the due time, so a late frame is not made up for
    // by shorter ones. After a stall of half a second the step is still 1/15 s.
    lastFrame_ = now;
    // A stall (a slow frame, a stopped process) is not played back as one huge step.
    return std::clamp(real, 0.f, kMaxRealtimeDt);
}

void ScriptRunner::frameDone(float dt) {
    insertsSinceFrame_ = 0;
    if (waitDone_) waitLeft_ -= dt;
    if (inSeconds_) {
        secondsLeft_ -= dt;
        // Frame times are floats: a remainder far below one frame is rounding, not time left.
        if (secondsLeft_ <= static_cast<double>(frameDt_) * 1e-3) inSeconds_ = false;
    }
}

ScriptRunner::Step ScriptRunner::next(float& dt) {
    if (!error_.empty()) return Step::Error;
    // Frames are counted down here, while seconds and waits run down in frameDone(). A request for
    // 3 frames returns Frame three times, and the fourth call moves on.
    if (framesLeft_ > 0) {
        --framesLeft_;
        dt = frameTime(frameDt_);
        return Step::Frame;
    }
    if (inSeconds_) {
        // The current frame time: the last scripted one, as a player's machine would keep its pace.
        dt = frameTime(frameDt_);
        return Step::Frame;
    }
    if (waitDone_) {
        // The condition is tested before the time limit, so a wait fulfilled by its last allowed
        // frame still succeeds.
        if (waitDone_()) {
            waitDone_ = nullptr;
        } else if (waitLeft_ <= 0) {
            error_ = waitWhere_ + ": " + waitMessage_();
            waitDone_ = nullptr;
            return Step::Error;
        } else {
            dt = frameTime(frameDt_);
            return Step::Frame;
        }
    }
    ScriptContext ctx{session_, *this, out_, screenshot, drawnTexts};
    while (pos_ < lines_.size()) {
        lineNo_ = lines_[pos_].number;
        const size_t source = lines_[pos_].source;
        // Text and source index are copied because a command may insert lines, which can move the
        // elements of lines_.
        std::string line = lines_[pos_++].text;
        // For example, say "#1" # note is cut at the second # and keeps "#1".
        if (auto h = line.find('#'); h != std::string::npos) {
            // A '#' inside quotes is part of a word.
            bool inQuote = false;
            size_t cut = std::string::npos;
            for (size_t i = 0; i < line.size(); ++i) {
                if (line[i] == '"') inQuote = !inQuote;
                if (line[i] == '#' && !inQuote) {
                    cut = i;
                    break;
                }
            }
            if (cut != std::string::npos) line.resize(cut);
        }
        auto words = splitScriptWords(line);
        auto fail = [&](const std::string& msg) {
            error_ = sources_[source] + ":" + std::to_string(lineNo_) + ": " + msg;
            return Step::Error;
        };
        if (!words) return fail("unclosed quote");
        if (words->empty()) continue;
        const std::string name = (*words)[0];
        const ScriptCommand* cmd = ScriptRegistry::instance().find(name);
        if (!cmd) return fail("unknown command '" + name + "'");
        std::vector<std::string> args(words->begin() + 1, words->end());
        if (cmd->restOfLine) {
            // Everything after the command word, trimmed, is the one argument (quotes optional).
            std::string rest = line.substr(line.find(name) + name.size());
            const size_t a = rest.find_first_not_of(" \t");
            const size_t b = rest.find_last_not_of(" \t");
            rest = a == std::string::npos ? "" : rest.substr(a, b - a + 1);
            if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"')
                rest = rest.substr(1, rest.size() - 2);
            // A blank remainder or a bare "" counts as no argument, so minArgs can reject it
            // below.
            args = rest.empty() ? std::vector<std::string>{} : std::vector<std::string>{rest};
        }
        const int n = static_cast<int>(args.size());
        if (n < cmd->minArgs || (cmd->maxArgs >= 0 && n > cmd->maxArgs))
            return fail("usage: " + cmd->name + (cmd->usage.empty() ? "" : " " + cmd->usage));
        std::string err = cmd->run(ctx, args);
        if (!err.empty()) return fail(err);
        // The command asked for time: the nested call serves the request at once, or reads on if
        // the wait has been met.
        if (framesLeft_ > 0 || inSeconds_ || waitDone_) return next(dt);
    }
    return Step::Done;
}

int runScriptHeadless(GameSession& session, const std::string& text, const std::string& sourceName,
                      std::string& out, std::string& err) {
    ScriptRunner runner(session, text, sourceName);
    float dt = 0;
    while (true) {
        const auto st = runner.next(dt);
        if (st == ScriptRunner::Step::Frame) {
            session.frame(dt);
            runner.frameDone(dt);
            continue;
        }
        // Taken on failure as well, so what the script printed before the bad line is kept.
        out = runner.output();
        if (st == ScriptRunner::Step::Error) {
            err = runner.error();
            return 2;
        }
        return 0;
    }
}
