// Script commands and the dump key of the player: the item in hand, the vital stats, the revoke
// window's answers; the movement part adds its own functions below.
#include "items/InventorySystem.h"
#include "items/ItemType.h"
#include "player/HookState.h"
#include "player/PlayerLifeFunctionsSystem.h"
#include "player/PlayerSystem.h"
#include "shell/Dump.h"
#include "shell/GameSession.h"
#include "shell/Script.h"
#include "shell/ShellParts.h"
#include "ui/UIGamePlayMain.h"

namespace {

using Args = std::vector<std::string>;

Json& playerSection(Json& root) {
    Json& p = root["player"];
    if (!p.isObject()) p = Json::object();
    return p;
}

// ---- the hand and the vital stats ----

void addHandCommands(ScriptRegistry& r) {
    r.add({"hold", 1, 1, "ITEM", [](ScriptContext&, const Args& a) -> std::string {
               auto t = itemTypeFromName(a[0]);
               if (!t) return "unknown item kind " + a[0];
               PlayerSystem* ps = PlayerSystem::Singleton;
               if (!ps) return "hold: there is no player";
               // As a quick-bar tap: the hint is shown; an item the inventory lacks, or a busy hand,
               // leaves the hand as it is (visible in the dump), as in the game.
               ps->setActiveItem(*t, true);
               return "";
           }});
    r.add({"revoke-death", 1, 1, "yes|no", [](ScriptContext&, const Args& a) -> std::string {
               UIGamePlayMain* ui = UIGamePlayMain::Singleton;
               if (!ui) return "revoke-death: there is no game screen";
               if (!ui->RevokeDeathWindow.active) return "revoke-death: the revoke window is not open";
               if (a[0] == "yes")
                   ui->OnRevokeDeath_Response_Yes();
               else if (a[0] == "no")
                   ui->OnRevokeDeath_Response_No();
               else
                   return "revoke-death needs yes or no";
               return "";
           }});
}

void fillHandDump(Json& root) {
    const PlayerSystem* ps = PlayerSystem::Singleton;
    const PlayerLifeFunctionsSystem* life = PlayerLifeFunctionsSystem::Singleton;
    if (!ps && !life) return;
    Json& p = playerSection(root);
    if (ps) {
        p.set("activeItem", Json(itemTypeName(ps->activeItem)));
        p.set("hookState", Json(hookStateName(ps->hookState)));
    }
    if (life) {
        p.set("health", Json(life->health.cur));
        p.set("food", Json(life->food.cur));
        p.set("drink", Json(life->drink.cur));
        p.set("healthMax", Json(life->health.max));
        p.set("foodMax", Json(life->food.max));
        p.set("drinkMax", Json(life->drink.max));
        p.set("deathReason", Json(deathReasonName(life->deathReason)));
    }
}

}  // namespace

void registerPlayerCommands(ScriptRegistry& r) {
    addHandCommands(r);
}

void registerPlayerDump(DumpRegistry& r) {
    r.add("player", [](GameSession&, Json& root) { fillHandDump(root); });
}
