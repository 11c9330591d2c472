// Script commands and dump key of the maps: the new-game window's create button, picking a map in
// the list, the game menu's pause and resume, installing a built-in map.
#include <algorithm>

#include "content/MapContent.h"
#include "core/CoreGameplay.h"
#include "core/DataSystem.h"
#include "core/Main.h"
#include "persistence/BuiltInMapsWindow.h"
#include "persistence/InGameScreenshoot.h"
#include "persistence/MapSystem.h"
#include "shell/Dump.h"
#include "shell/GameSession.h"
#include "shell/Script.h"
#include "shell/ShellParts.h"
#include "ui/UIGamePlayMain.h"

namespace {

// Notices for the player: the name is too short, the map exists so choose another name, creating
// the map failed.
const char* kNameTooShort = "名字太短了。";
const char* kMapExists = "地图存在。\n 选择另一个名称。";
const char* kCreateFailed = "创建地图失败。";

// Loading a map from the screens: the picture of the map being left first.
void loadMapNice(const std::string& name) {
    // The picture has to be taken before API_LoadMap, while curMapID still names the map being
    // left. With a null or empty id there is no such map and the picture is skipped.
    if (MapSystem::curMapID && !MapSystem::curMapID->empty())
        if (InGameScreenshoot* shots = InGameScreenshoot::Singleton)
            shots->TakeMapScreenshoot(MapSystem::curMapID);
    if (MapSystem* ms = MapSystem::Singleton) ms->API_LoadMap(name);
}

// The game menu over a running map. The menu switch alone changes the game's time scale, and only
// once a map has loaded.
void switchMenuMode(bool playing) {
    // Before a map is ready neither the time scale nor the listeners are touched. Otherwise the
    // scale is set first, so whoever receives the opened or closed message already finds the new
    // value.
    if (MapSystem::bMapReady) Main::FixedTimeScale = playing ? 1.f : 0.f;
    CoreGameplay* director = CoreGameplay::Singleton;
    if (director && MapSystem::bMapReady) {
        if (playing)
            director->SendToAll_OnMenuClosed();
        else
            director->SendToAll_OnMenuOpened();
    }
}

// Looked up anew for each command, so no pointer to the window is kept between calls; callers must
// handle null.
BuiltInMapsWindow* builtInMapsWindow(GameSession& s) {
    return s.engine().scene.findObjectOfType<BuiltInMapsWindow>(true);
}

}  // namespace

// Each handler returns an empty string when it has nothing to report to the script. A missing
// system or bad argument comes back as text, while the naming problems of new-map go to the player
// as notifications and still return an empty string.
void registerMapCommands(ScriptRegistry& r) {
    ScriptCommand newMap{"new-map", 0, 1, "NAME",
                         [](ScriptContext&, const std::vector<std::string>& a) -> std::string {
                             MapSystem* ms = MapSystem::Singleton;
                             DataSystem* ds = DataSystem::Singleton;
                             if (!ms || !ds) return "new-map: there is no map system";
                             const std::string name = a.empty() ? "" : a[0];
                             if (name.empty()) {
                                 UIGamePlayMain::API_ShowNotification(kNameTooShort);
                                 return "";
                             }
                             // Validity is tested first, so an invalid name is never turned into a
                             // file name for the lookup. For a valid one such as "reef" the file
                             // checked is "reef.sav".
                             if (MapSystem::isValidMapName(name) && ds->exists(name + ".sav")) {
                                 UIGamePlayMain::API_ShowNotification(kMapExists);
                                 return "";
                             }
                             // Invalid names get this far too, since only the empty one was turned
                             // away above. If creation fails for such a name, no notice is raised
                             // here; the failure notice is kept for valid names.
                             if (ms->API_CreateMap(name))
                                 loadMapNice(name);
                             else if (MapSystem::isValidMapName(name))
                                 UIGamePlayMain::API_ShowNotification(kCreateFailed);
                             return "";
                         }};
    newMap.restOfLine = true;
    r.add(newMap);
    ScriptCommand loadMap{"load-map", 0, 1, "NAME",
                          [](ScriptContext&, const std::vector<std::string>& a) -> std::string {
                              DataSystem* ds = DataSystem::Singleton;
                              if (!ds || !MapSystem::Singleton) return "load-map: there is no map system";
                              const std::string name = a.empty() ? "" : a[0];
                              // Held in a local so that begin and end belong to the same list. The
                              // name must equal an entry exactly, with no suffix added, and an
                              // empty name gets no check of its own.
                              const auto list = ds->getSavesList();
                              if (std::find(list.begin(), list.end(), name) == list.end())
                                  return "load-map: the map list holds no map " + name;
                              loadMapNice(name);
                              return "";
                          }};
    loadMap.restOfLine = true;
    r.add(loadMap);
    // The menu switch comes before the autosave, so with a map ready the save starts with the time
    // scale already at 0. The autosave is requested even when no map is ready.
    r.add({"pause", 0, 0, "", [](ScriptContext&, const std::vector<std::string>&) -> std::string {
               switchMenuMode(false);
               if (MapSystem* ms = MapSystem::Singleton) ms->autoSaveGame();
               return "";
           }});
    r.add({"resume", 0, 0, "", [](ScriptContext&, const std::vector<std::string>&) -> std::string {
               switchMenuMode(true);
               return "";
           }});
    r.add({"app-pause", 1, 1, "on|off", [](ScriptContext&, const std::vector<std::string>& a) -> std::string {
               // Exact spelling is required. Without this test any other word, "On" included,
               // would reach OnApplicationPause as false, that is, as a return from pause.
               if (a[0] != "on" && a[0] != "off") return "app-pause needs on or off";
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
               // Counts by index because Clicked_Install takes the entry's position. The suffix
               // may be left out: "reef" finds an entry saved as "reef" or "reef.sav", but
               // "reef.sav" does not find a plain "reef". The first match wins and ends the
               // search.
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
        // A null id means that no id is set, which the dump keeps apart from an id that is an
        // empty string.
        m.set("id", MapSystem::curMapID ? Json(*MapSystem::curMapID) : Json(nullptr));
        m.set("ready", Json(MapSystem::bMapReady));
        Json list = Json::array();
        // Without a data system "saves" is still written, as an empty array, so readers of the
        // dump can rely on the key.
        if (DataSystem* ds = DataSystem::Singleton)
            for (const std::string& n : ds->getSavesList())
                list.push(Json(n));
        m.set("saves", std::move(list));
        root.set("map", std::move(m));
    });
}
