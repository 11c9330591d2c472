#pragma once
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/Json.h"

class GameSession;
class ScriptRunner;

// What a command may use while it runs.
struct ScriptContext {
    GameSession& session;
    ScriptRunner& runner;
    std::string& out;  // standard output of the run
    // Renders the main camera to a PNG; absent where no GL context exists.
    std::function<bool(const std::string& path, std::string& error)> screenshot;
    // The texts the last frame drew on the screen, in drawing order; absent without a window.
    std::function<std::vector<std::string>()> drawnTexts;
};

// One script command. `run` returns an error text, or "" when the command succeeded.
struct ScriptCommand {
    std::string name;
    int minArgs = 0;
    int maxArgs = 0;  // -1: any
    std::string usage;
    std::function<std::string(ScriptContext&, const std::vector<std::string>& args)> run;
    // Commands that take the rest of the line as one argument (map names may hold blanks).
    bool restOfLine = false;
};

class ScriptRegistry {
public:
    void add(ScriptCommand c);
    const ScriptCommand* find(const std::string& name) const;
    const std::map<std::string, ScriptCommand>& all() const { return commands_; }
    static ScriptRegistry& instance();

private:
    std::map<std::string, ScriptCommand> commands_;
};

// Splits a line into words; "double quotes" group a word with blanks. Nothing on a bad quote.
std::optional<std::vector<std::string>> splitScriptWords(const std::string& line);

// Argument helpers for commands: each returns false and fills `err` on a bad value.
bool argInt(const std::string& s, int& v, std::string& err);
bool argFloat(const std::string& s, float& v, std::string& err);
// A world coordinate: a number within the world's range (the range a map file may hold), so that
// no script puts anything where physics cannot follow.
bool argCoord(const std::string& s, float& v, std::string& err);
// A whole number from lo to hi.
bool argIntIn(const std::string& s, int lo, int hi, int& v, std::string& err);

// Runs a script against a session, one command at a time. Frame commands hand frames to the host
// through `nextFrame`, so the headless loop and the window loop share one runner.
class ScriptRunner {
public:
    ScriptRunner(GameSession& session, std::string text, std::string sourceName);

    enum class Step { Frame, Done, Error };
    // Runs commands until one wants a frame (dt set), the script ends or a line fails.
    Step next(float& dt);
    // Every frame the host runs must be reported here so that `seconds` can count.
    void frameDone(float dt);

    const std::string& error() const { return error_; }
    std::string& output() { return out_; }
    int currentLine() const { return lineNo_; }
    // Puts the lines of `text` (named `sourceName` in messages) next, before the rest of the script.
    // False (and nothing put) after kMaxInsertsPerFrame of them without a frame between: a file
    // that includes itself would otherwise grow the script for ever.
    bool insertNext(const std::string& text, const std::string& sourceName);
    static constexpr int kMaxInsertsPerFrame = 1000;
    std::function<bool(const std::string& path, std::string& error)> screenshot;
    std::function<std::vector<std::string>()> drawnTexts;

    // Used by frame commands.
    void requestFrames(int n, float dt);
    void requestSeconds(float s);
    // Runs frames until `done` holds (checked before each frame, and at once), failing the script
    // with the text of `timeoutMessage` once `seconds` of frame time have passed without it.
    void requestWait(std::function<bool()> done, float seconds, std::function<std::string()> timeoutMessage);

    // With realtime on, every frame's time is the wall clock's since the frame before (at most
    // kMaxRealtimeDt) and frames are held to about 60 a second, so that several games and a lobby
    // share one time. Off by default: scripts stay reproducible.
    void setRealtime(bool on);
    bool realtime() const { return realtime_; }
    static constexpr float kMaxRealtimeDt = 1.f / 15.f;
    static constexpr float kRealtimeFrame = 1.f / 60.f;

private:
    GameSession& session_;
    struct Line {
        std::string text;
        size_t source;  // index into sources_
        int number;
    };
    std::vector<Line> lines_;
    std::vector<std::string> sources_;
    int insertsSinceFrame_ = 0;
    std::string source_;
    size_t pos_ = 0;
    int lineNo_ = 0;
    std::string out_;
    std::string error_;
    int framesLeft_ = 0;
    float frameDt_ = 1.f / 60.f;
    double secondsLeft_ = 0;
    bool inSeconds_ = false;
    std::function<bool()> waitDone_;
    double waitLeft_ = 0;
    std::function<std::string()> waitMessage_;
    std::string waitWhere_;
    bool realtime_ = false;
    std::chrono::steady_clock::time_point lastFrame_;
    // The time of the frame about to run: the scripted one, or the wall clock's.
    float frameTime(float scripted);
};

// Runs a whole script headless; returns the exit status (0 ok, 2 bad line) and fills `out` with
// standard output and `err` with the error message.
int runScriptHeadless(GameSession& session, const std::string& text, const std::string& sourceName,
                      std::string& out, std::string& err);

void registerAllScriptCommands(ScriptRegistry& r);
