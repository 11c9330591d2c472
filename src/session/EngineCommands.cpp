// Script commands and dump keys that need nothing but the engine.
#include <cmath>
#include <fstream>

#include "session/AreaCommands.h"
#include "session/Dump.h"
#include "session/GameSession.h"
#include "session/Script.h"

namespace {

// Types of the game's own preference keys, so `pref` writes what the game will read.
Prefs::Value prefValue(const Prefs& prefs, const std::string& key, const std::string& text,
                       std::string& err) {
    int i = 0;
    float f = 0;
    std::string e;
    const auto& all = prefs.all();
    auto it = all.find(key);
    // A value already stored decides the type by its place in the variant: 0 whole number, 1
    // float, 2 text. A key not stored yet takes the type knownPrefKind gives it.
    const int kind = it != all.end() ? static_cast<int>(it->second.index()) : knownPrefKind(key);
    if (kind == 0) {
        if (argInt(text, i, e)) return i;
        // The 0 returned below only fills the return type. A non-empty `err` is what marks the
        // failure, so the caller has to look at it before using the value.
        err = "preference " + key + " holds whole numbers; " + e;
        return 0;
    }
    if (kind == 1) {
        if (argFloat(text, f, e)) return f;
        err = "preference " + key + " holds numbers; " + e;
        return 0;
    }
    if (kind == 2) return text;
    // With no type known for the key, the text decides. Whole numbers are tried before floats
    // because the text of a whole number would pass as a float too; what neither parser takes is
    // kept as text.
    if (argInt(text, i, e)) return i;
    if (argFloat(text, f, e)) return f;
    return text;
}

// A command's text into FILE, or onto standard output for "-".
std::string writeOut(ScriptContext& c, const std::string& path, const std::string& text) {
    // "-" adds to the script's own output instead of opening a file, so it cannot fail.
    if (path == "-") {
        c.out += text;
        return "";
    }
    // Opening empties a file that is already there. Binary mode keeps each newline a single byte
    // on every platform.
    std::ofstream f(path, std::ios::binary);
    if (!f) return "cannot write " + path;
    f << text;
    return f ? "" : "cannot write " + path;
}

}  // namespace

// Each handler returns an empty string when it succeeded and the error's text otherwise. The two
// numbers before the usage text bound the argument count, which is why a handler reads a[0]
// unchecked but tests the size before an optional a[1].
void registerEngineCommands(ScriptRegistry& r) {
    r.add({"frames", 1, 2, "N [DT]", [](ScriptContext& c, const std::vector<std::string>& a) -> std::string {
               int n = 0;
               float dt = 1.f / 60.f;
               std::string e;
               if (!argInt(a[0], n, e) || n < 0) return "frames needs a count of 0 or more";
               if (a.size() > 1 && (!argFloat(a[1], dt, e) || dt < 0 || dt > 10))
                   return "frames needs a frame time between 0 and 10 seconds";
               // The frames are asked of the runner, not stepped here, so the handler returns
               // without touching the session.
               c.runner.requestFrames(n, dt);
               return "";
           }});
    r.add({"seconds", 1, 1, "S", [](ScriptContext& c, const std::vector<std::string>& a) -> std::string {
               float s = 0;
               std::string e;
               // More than a million seconds is refused with the same message as a negative
               // duration.
               if (!argFloat(a[0], s, e) || s < 0 || s > 1e6f) return "seconds needs a duration of 0 or more";
               c.runner.requestSeconds(s);
               return "";
           }});
    r.add({"pref", 2, 2, "KEY VALUE", [](ScriptContext& c, const std::vector<std::string>& a) -> std::string {
               Prefs& p = c.session.engine().prefs;
               std::string err;
               Prefs::Value v = prefValue(p, a[0], a[1], err);
               // This must come before the setters: on an error `v` holds a whole number 0, which
               // would replace the player's setting.
               if (!err.empty()) return err;
               if (auto* i = std::get_if<int>(&v))
                   p.setInt(a[0], *i);
               else if (auto* f = std::get_if<float>(&v))
                   p.setFloat(a[0], *f);
               else
                   p.setString(a[0], std::get<std::string>(v));
               return "";
           }});
    r.add({"dump", 1, 1, "FILE|-", [](ScriptContext& c, const std::vector<std::string>& a) -> std::string {
               // The sections run at this moment, so the dump shows the state as the commands
               // before it left it.
               return writeOut(c, a[0], DumpRegistry::instance().build(c.session).dump(2) + "\n");
           }});
    r.add(
        {"screenshot", 1, 1, "FILE", [](ScriptContext& c, const std::vector<std::string>& a) -> std::string {
             if (!c.screenshot) return "screenshot needs a window (there is no GL context in headless mode)";
             std::string err;
             if (!c.screenshot(a[0], err)) return "screenshot failed: " + err;
             return "";
         }});
    r.add({"drawn-texts", 1, 1, "FILE|-",
           [](ScriptContext& c, const std::vector<std::string>& a) -> std::string {
               if (!c.drawnTexts) return "drawn-texts needs a window (headless runs draw nothing)";
               // One line each, as the player read them: a text of several lines gives several.
               std::string text;
               // Every text ends with a newline, the last one included; when nothing was drawn the
               // output is empty.
               for (const std::string& t : c.drawnTexts()) {
                   text += t;
                   text += '\n';
               }
               return writeOut(c, a[0], text);
           }});
}

// DumpRegistry::buildKey also builds each section alone to learn its keys, so a section may not
// rely on another having run before it.
void registerEngineDump(DumpRegistry& r) {
    r.add("time", [](GameSession& s, Json& root) {
        const Engine& e = s.engine();
        Json& t = root["time"];
        t.set("frame", Json(static_cast<int64_t>(e.time.frameCount)));
        t.set("seconds", Json(e.time.time));
        // Without a sky the key is left out, so a reader has to allow for a missing hour.
        if (e.sky) t.set("hour", Json(e.sky->hour()));
        t.set("timeScale", Json(e.time.timeScale));
    });
    r.add("prefs", [](GameSession& s, Json& root) {
        Json p = Json::object();
        for (auto& [k, v] : s.engine().prefs.all()) {
            if (auto* i = std::get_if<int>(&v))
                p.set(k, Json(*i));
            else if (auto* f = std::get_if<float>(&v))
                p.set(k, Json(*f));
            else
                p.set(k, Json(std::get<std::string>(v)));
        }
        root.set("prefs", std::move(p));
    });
    r.add("log", [](GameSession& s, Json& root) {
        Json l = Json::array();
        for (auto& line : s.engine().log.recent())
            l.push(Json(line));
        root.set("log", std::move(l));
    });
}
