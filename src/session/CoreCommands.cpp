// Script commands and dump keys of the game core: the use and rotate buttons, the gold purse,
// the preferences, the notifications, the achievements and the hour of day.
#include <optional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Tr.h"
#include "score/PurseAndDate.h"
#include "score/ScoreSystem.h"
#include "screens/OptionsWindow.h"
#include "screens/UIGamePlayMain.h"
#include "session/AreaCommands.h"
#include "session/Dump.h"
#include "session/GameSession.h"
#include "session/Script.h"

namespace {

using Args = std::vector<std::string>;

// Every preference key of the game, in the order the dump lists them.
const std::vector<std::pair<const char*, int>>& gamePrefKeys() {
    // The number is the kind that knownPrefKind returns: 0 int, 1 float, 2 string. The spellings
    // are the keys looked up in the store, so "tidying" one here would make the dump miss its
    // saved value.
    static const std::vector<std::pair<const char*, int>> keys = {
        {"gold_amount", 0},
        {"sensivity", 1},
        {"gui_scale", 1},
        {"draw_distance", 1},
        {"game_time", 1},
        {"difficulity", 0},
        {"controlling_mode", 0},
        {"setting_graphics_quality", 0},
        {"setting_water_quality", 0},
        {"is_playing_first_time", 0},
        {"sensiv_first_time", 0},
        {"guiscale_first_time", 0},
        {"last_reward_day", 0},
        {"last_reward_day_month", 0},
        {"multiplayer_name", 2},
        {"volume_master", 1},
        {"volume_effects", 1},
        {"volume_ambience", 1},
        {"mute_master", 0},
        {"mute_effects", 0},
        {"mute_ambience", 0},
        {"invert_y", 0},
    };
    return keys;
}

// What the game uses for a key that was never written, where that is not the store's 0.
std::optional<float> defaultInEffect(const std::string& key) {
    using Channel = OptionsWindow::SoundChannel;
    // Covers the sound channels' volumes, which ask OptionsWindow for the value in force. Any
    // other key gets nullopt, and the dump falls back to the zero of its kind.
    for (int i = 0; i < static_cast<int>(Channel::Count); ++i) {
        const auto ch = static_cast<Channel>(i);
        if (key == OptionsWindow::VolumePrefKey(ch)) return OptionsWindow::GetVolume(ch);
    }
    return std::nullopt;
}

Json prefJson(const Prefs::Value& v) {
    // Tries int, then float, and takes what is left as a string. If Prefs::Value gained another
    // type, std::get would throw for it.
    if (auto* i = std::get_if<int>(&v)) return Json(*i);
    if (auto* f = std::get_if<float>(&v)) return Json(*f);
    return Json(std::get<std::string>(v));
}

// Runs a button handler of the game screen.
std::string withScreen(void (UIGamePlayMain::*handler)()) {
    UIGamePlayMain* ui = UIGamePlayMain::Singleton;
    // A command's result is its error text: this message reports a failure, and the empty string
    // at the end means success.
    if (!ui) return "there is no game screen";
    (ui->*handler)();
    return "";
}

// The id an achievement is reported under, back to its member name for the dump.
std::string achievmentNameForId(const std::string& id) {
    // Searches through the ids, as there is no reverse table. An id that matches no achievement is
    // returned unchanged, so the dump still shows it.
    for (int i = 0; i < static_cast<int>(GameAchievment::MAX_ACHIEVMENT); ++i) {
        const auto a = static_cast<GameAchievment>(i);
        if (ScoreSystem::GetAchievmentIdFromName(a) == id) return gameAchievmentName(a);
    }
    return id;
}

}  // namespace

int knownPrefKind(const std::string& key) {
    // Compares against the fixed list and not the store, so a key counts as known even before it
    // has been written.
    for (const auto& [k, kind] : gamePrefKeys())
        if (key == k) return kind;
    return -1;
}

void registerCoreCommands(ScriptRegistry& r) {
    // The use and rotate commands run the same handlers as the screen's buttons. Down and up are
    // separate commands so a script can hold a button between them.
    r.add({"use-down", 0, 0, "", [](ScriptContext&, const Args&) -> std::string {
               return withScreen(&UIGamePlayMain::Clicked_UseItemDown);
           }});
    r.add({"use-up", 0, 0, "", [](ScriptContext&, const Args&) -> std::string {
               return withScreen(&UIGamePlayMain::Clicked_UseItemUp);
           }});
    r.add({"rotate-down", 0, 0, "", [](ScriptContext&, const Args&) -> std::string {
               return withScreen(&UIGamePlayMain::Clicked_RotateItemDown);
           }});
    r.add({"rotate-up", 0, 0, "", [](ScriptContext&, const Args&) -> std::string {
               return withScreen(&UIGamePlayMain::Clicked_RotateItemUp);
           }});
    // The sign picks the direction: "gold 50" gives 50 and "gold -50" tries to take 50.
    r.add({"gold", 1, 1, "N", [](ScriptContext&, const Args& a) -> std::string {
               int n = 0;
               std::string e;
               if (!argInt(a[0], n, e)) return "gold needs a whole number; " + e;
               // INT32_MIN gets its own refusal because its negation, 2147483648, does not fit in
               // an int; from -2147483647 upwards -n is valid.
               if (n >= 0)
                   Main::GiveGold(n);
               else if (n == INT32_MIN)
                   return "gold needs an amount above " + std::to_string(INT32_MIN);
               else
                   Main::TryTakeGold(-n);  // a refusal shows its notification, as in play
               return "";
           }});
}

void registerCoreDump(DumpRegistry& r) {
    r.add("time", [](GameSession& s, Json& root) {
        Json& t = root["time"];
        // The hour is left out when there is no sky to ask.
        if (s.engine().sky) t.set("hour", Json(s.engine().sky->hour()));
        t.set("fixedTimeScale", Json(Main::FixedTimeScale));
    });
    r.add("gold",
          [](GameSession& s, Json& root) { root.set("gold", Json(s.engine().prefs.getInt("gold_amount"))); });
    r.add("prefs", [](GameSession& s, Json& root) {
        const Prefs& prefs = s.engine().prefs;
        Json p = Json::object();
        // Looks for each listed key in the store first, then for a default in effect, then uses
        // the zero of its kind. An unset gold_amount shows as 0 and an unset multiplayer_name as
        // an empty string, so listed keys appear whether or not they were ever saved.
        for (const auto& [key, kind] : gamePrefKeys()) {
            auto it = prefs.all().find(key);
            if (it != prefs.all().end())
                p.set(key, prefJson(it->second));
            else if (const std::optional<float> v = defaultInEffect(key))
                p.set(key, Json(*v));
            else if (kind == 0)
                p.set(key, Json(0));
            else if (kind == 1)
                p.set(key, Json(0.0f));
            else
                p.set(key, Json(""));
        }
        // Adds stored keys that the list does not name, after the listed ones; the has() check
        // keeps the entries already written.
        for (const auto& [key, v] : prefs.all())
            if (!p.has(key)) p.set(key, prefJson(v));
        root.set("prefs", std::move(p));
    });
    r.add("ui", [](GameSession&, Json& root) {
        UIGamePlayMain* ui = UIGamePlayMain::Singleton;
        if (!ui) return;
        // Taken by reference and added to, not replaced, because other sections write into "ui" as
        // well.
        Json& u = root["ui"];
        // The texts below (and every text of the dump) are in this language.
        u.set("language", Json(i18n::language()));
        // Follows the shown flag, which drops as soon as hiding starts, so a box that is still
        // fading out already counts as gone.
        u.set("notification", ui->IsNotificationShown() ? Json(ui->NotificationText.text) : Json());
        // The warning line has no such flag and begins to fade at once, so it is reported for as
        // long as some of it can be seen.
        u.set("important",
              ui->SharkDestroyingNotif.visibleAlpha() > 0.f ? Json(ui->SharkDestroyingNotif.text) : Json());
    });
    r.add("achievements", [](GameSession& s, Json& root) {
        // Without game services the key is missing altogether, which differs from an empty list,
        // where nothing has been reported yet.
        if (!s.engine().gameServices) return;
        Json list = Json::array();
        for (const std::string& id : s.engine().gameServices->reported())
            list.push(Json(achievmentNameForId(id)));
        root.set("achievements", std::move(list));
    });
}
