// Script commands and dump key of the maps: the new-game window's create button, picking a map in
// the list, the game menu's pause and resume, installing a built-in map.
#include <algorithm>

#include "content/MapContent.h"
#include "core/CoreGameplay.h"
#include "core/DataSystem.h"
#include "persistence/BuiltInMapsWindow.h"
#include "persistence/InGameScreenshoot.h"
#include "persistence/MapSystem.h"
#include "screens/DefaultButtonHandler.h"
#include "screens/UIGamePlayMain.h"
#include "session/AreaCommands.h"
#include "session/Dump.h"
#include "session/GameSession.h"
#include "session/Script.h"

namespace {

// Singleton wins and Instance is the fallback. The result is null when neither is set, so callers
// test it before they press anything or touch the menus.
UIGamePlayMain* screens() {
    return UIGamePlayMain::Singleton ? UIGamePlayMain::Singleton : UIGamePlayMain::Instance;
}

// A click on a menu button of the game screen.
void press(ButtonType t, const std::string& data = "") {
    // A throwaway handler stands in for the button. Its type and data have to be filled in before
    // OnClicked, which takes no arguments and has only these members to go by.
    DefaultButtonHandler h;
    h.BtnType = t;
    h.DataStr = data;
    h.OnClicked();
}

// The window is looked up in the scene on every call and no pointer is kept between commands. Both
// callers treat null as a missing window.
BuiltInMapsWindow* builtInMapsWindow(GameSession& s) {
    return s.engine().scene.findObjectOfType<BuiltInMapsWindow>(true);
}

}  // namespace

void registerMapCommands(ScriptRegistry& r) {
    // The new-game window: type the name, press create (the screen refuses empty and taken names).
    ScriptCommand newMap{"new-map", 0, 1, "NAME",
                         [](ScriptContext&, const std::vector<std::string>& a) -> std::string {
                             UIGamePlayMain* ui = screens();
                             if (!ui || !MapSystem::Singleton) return "new-map: there is no game screen";
                             // The window is opened first, then the name is typed, then create is
                             // pressed. With no argument the field is set to an empty text, so a
                             // name left from an earlier attempt is not reused. The empty return
                             // only says that the buttons were pressed; a name the screen refuses
                             // is not reported here.
                             press(ButtonType::Show_CreateMap);
                             ui->menus.Input_NewGameName.text = a.empty() ? "" : a[0];
                             press(ButtonType::CreateMap);
                             return "";
                         }};
    // The flag is not among the braced values above, so the command is a named variable and gets
    // the flag before it is registered.
    newMap.restOfLine = true;
    r.add(newMap);
    // The map list: open it, pick the entry, play it.
    ScriptCommand loadMap{"load-map", 0, 1, "NAME",
                          [](ScriptContext&, const std::vector<std::string>& a) -> std::string {
                              UIGamePlayMain* ui = screens();
                              DataSystem* ds = DataSystem::Singleton;
                              if (!ui || !ds || !MapSystem::Singleton)
                                  return "load-map: there is no game screen";
                              const std::string name = a.empty() ? "" : a[0];
                              // The name is looked up before any button is pressed, so an unknown
                              // map leaves the screens as they were. The comparison is exact,
                              // including upper and lower case, and a missing argument searches
                              // for an empty name.
                              const auto list = ds->getSavesList();
                              if (std::find(list.begin(), list.end(), name) == list.end())
                                  return "load-map: the map list holds no map " + name;
                              // The steps follow the player's: open the list, show the local maps,
                              // pick the entry by its name, and only then play what was picked.
                              press(ButtonType::Show_MapList);
                              ui->menus.ShowLocalMaps();
                              press(ButtonType::LoadMap, name);
                              ui->menus.PlaySelectedMap();
                              return "";
                          }};
    loadMap.restOfLine = true;
    r.add(loadMap);
    r.add({"pause", 0, 0, "", [](ScriptContext&, const std::vector<std::string>&) -> std::string {
               if (!screens()) return "pause: there is no game screen";
               press(ButtonType::Pause);
               return "";
           }});
    r.add({"resume", 0, 0, "", [](ScriptContext&, const std::vector<std::string>&) -> std::string {
               if (!screens()) return "resume: there is no game screen";
               press(ButtonType::Resume);
               return "";
           }});
    r.add({"app-pause", 1, 1, "on|off", [](ScriptContext&, const std::vector<std::string>& a) -> std::string {
               if (a[0] != "on" && a[0] != "off") return "app-pause needs on or off";
               // Calls the map system's pause handler directly: on passes true, off passes false.
               // Without a map system the command does nothing and still reports success.
               if (MapSystem* ms = MapSystem::Singleton) ms->OnApplicationPause(a[0] == "on");
               return "";
           }});
    r.add({"show-built-in-maps", 0, 0, "",
           [](ScriptContext& c, const std::vector<std::string>&) -> std::string {
               BuiltInMapsWindow* w = builtInMapsWindow(c.session);
               if (!w) return "show-built-in-maps: there is no built-in maps window";
               w->Show();
               return "";
           }});
    r.add({"install-map", 1, 1, "ASSET",
           [](ScriptContext& c, const std::vector<std::string>& a) -> std::string {
               BuiltInMapsWindow* w = builtInMapsWindow(c.session);
               if (!w) return "install-map: there is no built-in maps window";
               // The name may be given with or without its ending: isle matches an entry saved as
               // isle or as isle.sav. The first match wins, its index is what the window's handler
               // takes, and the command returns right after the click, so the entries are not
               // walked any further.
               for (size_t i = 0; i < w->entries.size(); ++i)
                   if (w->entries[i].saveName == a[0] || w->entries[i].saveName == a[0] + ".sav") {
                       w->Clicked_Install(i);
                       return "";
                   }
               return "install-map: " + a[0] + " is not a built-in map";
           }});
}

void registerMapDump(DumpRegistry& r) {
    r.add("map", [](GameSession&, Json& root) {
        Json m = Json::object();
        // The id and the ready flag are static, so they are dumped even when no map system object
        // exists. An unset id becomes null, which a reader can tell from an empty name.
        m.set("id", MapSystem::curMapID ? Json(*MapSystem::curMapID) : Json(nullptr));
        m.set("ready", Json(MapSystem::bMapReady));
        Json list = Json::array();
        // Without a data system the list stays an empty array, and the saves key is written either
        // way.
        if (DataSystem* ds = DataSystem::Singleton)
            for (const std::string& n : ds->getSavesList())
                list.push(Json(n));
        m.set("saves", std::move(list));
        root.set("map", std::move(m));
    });
}
