// Script commands for runs that share time with other processes: wall-clock pacing, waits on the
// game's state or on a file, and the commands of a file run in place, so that the scripts of
// several games meet and a test harness can hand a running game its next steps.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "session/AreaCommands.h"
#include "session/Dump.h"
#include "session/GameSession.h"
#include "session/Script.h"

namespace {

bool argWaitSeconds(const std::string& s, float& v, std::string& err) {
    if (!argFloat(s, v, err) || v < 0 || v > 86400) {
        err = "'" + s + "' is not a time of 0 to 86400 seconds";
        return false;
    }
    return true;
}

// The dumped value matches the script's word when the word is its JSON text (5, true, null,
// "x"), the same number written another way (5.0), or the plain text of a string value.
bool matches(const Json& v, const std::string& want) {
    if (v.kind() == Json::Kind::String && v.asString() == want) return true;
    if (v.dump() == want) return true;
    auto parsed = Json::parse(want);
    if (!parsed) return false;
    if (parsed->kind() == Json::Kind::Number && v.kind() == Json::Kind::Number)
        return parsed->asNumber() == v.asNumber();
    return parsed->dump() == v.dump();
}

}  // namespace

void registerPacingCommands(ScriptRegistry& r) {
    r.add(
        {"realtime", 1, 1, "on|off", [](ScriptContext& c, const std::vector<std::string>& a) -> std::string {
             if (a[0] != "on" && a[0] != "off") return "realtime takes on or off";
             c.runner.setRealtime(a[0] == "on");
             return "";
         }});
    r.add({"wait-until", 3, 3, "JSON-POINTER VALUE SECONDS",
           [](ScriptContext& c, const std::vector<std::string>& a) -> std::string {
               const std::string pointer = a[0], want = a[1];
               if (pointer.size() < 2 || pointer[0] != '/')
                   return "wait-until needs a JSON pointer into the state dump, such as /network/mode";
               float seconds = 0;
               std::string err;
               if (!argWaitSeconds(a[2], seconds, err)) return err;
               GameSession& session = c.session;
               c.runner.requestWait(
                   [&session, pointer, want] { return matches(dumpAtPointer(session, pointer), want); },
                   seconds,
                   [&session, pointer, want, s = a[2]] {
                       const Json v = dumpAtPointer(session, pointer);
                       return "wait-until " + pointer + " " + want + ": gave up after " + s + " s; it is " +
                              (v.isNull() ? std::string("null or missing") : v.dump());
                   });
               return "";
           }});
    r.add({"wait-file", 2, 2, "PATH SECONDS",
           [](ScriptContext& c, const std::vector<std::string>& a) -> std::string {
               float seconds = 0;
               std::string err;
               if (!argWaitSeconds(a[1], seconds, err)) return err;
               const std::filesystem::path path = a[0];
               c.runner.requestWait(
                   [path] {
                       std::error_code ec;
                       return std::filesystem::exists(path, ec);
                   },
                   seconds,
                   [path, s = a[1]] {
                       return "wait-file " + path.string() + ": no such file after " + s + " s";
                   });
               return "";
           }});
    r.add({"include", 1, 1, "FILE", [](ScriptContext& c, const std::vector<std::string>& a) -> std::string {
               std::ifstream f(a[0], std::ios::binary);
               if (!f) return "cannot read " + a[0];
               std::ostringstream text;
               text << f.rdbuf();
               if (!c.runner.insertNext(text.str(), a[0]))
                   return "include: " + std::to_string(ScriptRunner::kMaxInsertsPerFrame) +
                          " files included without a frame between (does " + a[0] + " include itself?)";
               return "";
           }});
}
