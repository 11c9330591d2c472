// Script commands and dump keys of the environment: hour of day, weather, quality.
#include <cmath>
#include <cstdlib>

#include "engine/Engine.h"
#include "environment/AutoQualityChooser.h"
#include "environment/Daytime.h"
#include "environment/WeatherSystem.h"
#include "session/AreaCommands.h"
#include "session/Dump.h"
#include "session/GameSession.h"
#include "session/Script.h"

namespace {

// Always four numbers in the order x, y, z, w.
Json colorJson(const Vec4& c) {
    Json a = Json::array();
    a.push(Json(c.x));
    a.push(Json(c.y));
    a.push(Json(c.z));
    a.push(Json(c.w));
    return a;
}

}  // namespace

void registerEnvironmentCommands(ScriptRegistry& r) {
    r.add({"hour", 1, 1, "H", [](ScriptContext& c, const std::vector<std::string>& a) -> std::string {
               float h = 0;
               std::string e;
               // The range test is written as a negated "inside", so that NaN, for which every
               // comparison is false, is refused too. 0 is allowed and 24 is not: 23.5 passes, 24
               // has to be given as 0.
               if (!argFloat(a[0], h, e) || !(h >= 0.f && h < 24.f))
                   return "hour needs a number from 0 to below 24";
               // Checked after the number, so a bad argument is reported even in a game without a
               // sky.
               if (!c.session.engine().sky) return "hour needs the sky clock, and this game has none";
               Daytime::API_SetHour(h);
               return "";
           }});
    r.add({"weather", 1, 1, "clear|heavy|medium|roll|DENSITY",
           [](ScriptContext&, const std::vector<std::string>& a) -> std::string {
               // The four words are compared first; any other text is read as a density.
               WeatherSystem* w = WeatherSystem::Singleton;
               if (!w) return "weather needs the weather system, and this game has none";
               if (a[0] == "clear")
                   w->SetClearSky();
               else if (a[0] == "heavy")
                   w->SetVeryFoggy();
               else if (a[0] == "medium")
                   w->SetMediumFoggy();
               else if (a[0] == "roll")
                   w->UpdateWeather();
               else {
                   // A density: the fog as a fade that has run its course leaves it.
                   char* end = nullptr;
                   // strtof reports where it stopped, and the text counts as a number only if that
                   // is its end: "0.5x" stops at the x and is refused. Empty text also stops at
                   // its end, hence the separate test, and the negated range refuses NaN as well
                   // as anything outside 0 to 1.
                   const float d = std::strtof(a[0].c_str(), &end);
                   if (a[0].empty() || *end != '\0' || !(d >= 0.f && d <= 1.f))
                       return "weather needs clear, heavy, medium, roll or a density from 0 to 1";
                   w->startFogDenst = w->targetFogDenst = d;
                   w->currentWeatherTime = w->weatherChangeTime;
                   // The assignments above only set the fade's own fields; this call sets the fog
                   // density itself.
                   WeatherSystem::setFogDensity(d);
               }
               return "";
           }});
}

void registerEnvironmentDump(DumpRegistry& r) {
    r.add("weather", [](GameSession& s, Json& root) {
        WeatherSystem* w = WeatherSystem::Singleton;
        // Without a weather system the key is left out entirely.
        if (!w) return;
        const Engine& e = s.engine();
        Json& j = root["weather"];
        // The sky's fog is reported when there is a sky, with the render settings as the fallback;
        // the colour below follows the same rule, so both come from one source.
        j.set("fogDensity", Json(e.sky ? e.sky->fogDensity() : e.render.fogDensity));
        j.set("target", Json(w->targetFogDenst));
        j.set("start", Json(w->startFogDenst));
        j.set("time", Json(w->currentWeatherTime));
        j.set("changeTime", Json(w->weatherChangeTime));
        j.set("fogColor", colorJson(e.sky ? e.sky->fogColor() : e.render.fogColor));
    });
    r.add("daytime", [](GameSession& s, Json& root) {
        const Engine& e = s.engine();
        // The object is looked for only to learn whether the scene has a day cycle; the values
        // come from static functions and the render settings.
        if (!e.scene.findObjectOfType<Daytime>(true)) return;
        Json& j = root["daytime"];
        // Without a sky clock noon is assumed, so daylight and torches are worked out for hour 12.
        const float h = e.sky ? e.sky->hour() : 12.f;
        j.set("daylight", Json(Daytime::daylightFactor(h)));
        j.set("torchesLit", Json(Daytime::IsTorchLightTime(h)));
        j.set("horizonColor", colorJson(e.render.horizonColor));
        j.set("ambientColor", colorJson(e.render.ambientColor));
    });
    r.add("quality", [](GameSession& s, Json& root) {
        const Engine& e = s.engine();
        Json& j = root["quality"];
        // The level is written in any case, the remaining fields only when the scene has a quality
        // chooser, so a missing "auto" means there is none.
        j.set("level", Json(e.render.qualityLevel));
        AutoQualityChooser* a = e.scene.findObjectOfType<AutoQualityChooser>(true);
        if (!a) return;
        // Tells whether the chooser's object is active in the scene; "disabled" is the chooser's
        // own flag and can differ from it.
        j.set("auto", Json(a->gameObject()->activeInHierarchy()));
        j.set("disabled", Json(a->disabled));
        j.set("framerate", Json(a->currentFramerate));
        j.set("threshold", Json(a->threshold));
        j.set("current", Json(a->currentQuality));
    });
}
