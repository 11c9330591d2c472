// Script commands and the dump key of the player: the item in hand, the vital stats, the revoke
// window's answers; the movement part adds its own functions below.
#include <algorithm>
#include <cmath>

#include "content/ControlsContent.h"
#include "engine/Engine.h"
#include "items/InventorySystem.h"
#include "kinds/ItemType.h"
#include "player/FishingRodFloater.h"
#include "player/HookAndRod.h"
#include "player/HookState.h"
#include "player/KeyboardController.h"
#include "player/PlayerLifeFunctionsSystem.h"
#include "player/PlayerMovement.h"
#include "player/PlayerSystem.h"
#include "screens/UIGamePlayMain.h"
#include "session/AreaCommands.h"
#include "session/Dump.h"
#include "session/GameSession.h"
#include "session/Script.h"

namespace {

using Args = std::vector<std::string>;

// Returns a reference into root, so whatever the caller sets lands in the dump itself. Only a
// value that is not yet an object is replaced, which lets fillHandDump and fillMovementDump both
// call this: the second finds the object the first made and adds to it instead of wiping it.
Json& playerSection(Json& root) {
    Json& p = root["player"];
    if (!p.isObject()) p = Json::object();
    return p;
}

// ---- the hand and the vital stats ----

void addHandCommands(ScriptRegistry& r) {
    // The item name is looked up before the player, so a misspelt name is reported as such even
    // when no player exists.
    r.add({"hold", 1, 1, "ITEM", [](ScriptContext&, const Args& a) -> std::string {
               auto t = itemTypeFromName(a[0]);
               if (!t) return "unknown item kind " + a[0];
               PlayerSystem* ps = PlayerSystem::Singleton;
               if (!ps) return "hold: there is no player";
               // As a quick-bar tap: the hint is shown; an item the inventory lacks, or a busy hand,
               // leaves the hand as it is (visible in the dump), as in the game.
               ps->chooseActiveItem(*t);
               return "";
           }});
}

// The hand and the vital stats come from two singletons that may be missing independently; each
// one's keys are left out without it. With neither present the function returns before
// playerSection, so it leaves no empty "player" object behind.
void fillHandDump(Json& root) {
    const PlayerSystem* ps = PlayerSystem::Singleton;
    const PlayerLifeFunctionsSystem* life = PlayerLifeFunctionsSystem::Singleton;
    if (!ps && !life) return;
    Json& p = playerSection(root);
    if (ps) {
        p.set("activeItem", Json(itemTypeName(ps->activeItem)));
        p.set("hookState", Json(hookStateName(ps->hookState)));
        // Where the thrown hook and the float are, while they are out.
        if (const HookAndRod* h = HookAndRod::Singleton) {
            // The hook pointer can be empty, so it is tested before activeSelf is asked. A hook
            // that is not out gives no hookPos key at all rather than a stale position, and a
            // script can tell the two cases apart by the key's presence.
            if (const GameObject* hook = h->activeHook.get(); hook && hook->activeSelf()) {
                const Vec3 v = hook->transform().position();
                p.set("hookPos", vec3Json(v.x, v.y, v.z));
            }
            // The float follows the same rule, and floatPos and floatState appear or stay away
            // together.
            if (const FishingRodFloater* fl = h->floater(); fl && fl->gameObject()->activeSelf()) {
                const Vec3 v = fl->transform()->position();
                p.set("floatPos", vec3Json(v.x, v.y, v.z));
                p.set("floatState", Json(floaterStateName(fl->state)));
            }
        }
    }
    // These are the raw stat values with their maxima beside them; the HUD's fill amounts are
    // dumped separately under "ui".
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

// ---- movement, look and keys ----

bool argFloats(const Args& a, float* out, std::string& err) {
    // The loop follows the argument count, not the size of out, so out needs room for as many
    // floats as the command's registered maximum. The callers here register exactly 2 arguments
    // and pass a float[2]. It stops at the first bad word and leaves the later elements unset, so
    // out may be read only after a true result.
    for (size_t i = 0; i < a.size(); ++i)
        if (!argFloat(a[i], out[i], err)) return false;
    return true;
}

// A key or button press through the key map, as the window would report it.
std::string keyEvent(ScriptContext& c, const std::string& codeText, bool down) {
    int code = 0;
    std::string e;
    // Zero is refused along with negative codes, unlike in padEvent, where 0 is a valid button.
    if (!argInt(codeText, code, e) || code <= 0) return "a key needs a scancode (or 1000 + a mouse button)";
    // The controls window waiting for a new key takes the press instead of the game.
    UIGamePlayMain* ui = UIGamePlayMain::Singleton;
    // Only a press is offered to the controls window. A release skips it and goes on to the key
    // map, so the key-up after a captured key-down still sends actionUp to whatever the code is
    // bound to by then.
    if (down && ui && ui->controls.OnKeyPressed(code)) return "";
    KeyboardController* k = KeyboardController::Singleton;
    if (!k) return "there are no keyboard controls";
    // One code may carry several actions and each of them gets the event. A code bound to nothing
    // passes through the loop without effect and still counts as success.
    for (InputAction a : controls::actionsForCode(c.session.engine().prefs, code))
        down ? k->actionDown(a) : k->actionUp(a);
    return "";
}

// A game-controller button through the controller map, as the window would report it.
std::string padEvent(ScriptContext& c, const std::string& buttonText, bool down) {
    int button = 0;
    std::string e;
    if (!argInt(buttonText, button, e) || button < 0 || button > controls::kPadButtonMax)
        return "a controller button needs a number from 0 to " + std::to_string(controls::kPadButtonMax);
    UIGamePlayMain* ui = UIGamePlayMain::Singleton;
    // Same order as in keyEvent: the controls window has first claim on a press, and a press it
    // takes never reaches the actions.
    if (down && ui && ui->controls.OnPadButtonPressed(button)) return "";
    KeyboardController* k = KeyboardController::Singleton;
    if (!k) return "there are no controller controls";
    for (InputAction a : controls::actionsForPadButton(c.session.engine().prefs, button))
        down ? k->actionDown(a) : k->actionUp(a);
    return "";
}

void addMovementCommands(ScriptRegistry& r) {
    r.add({"move", 2, 2, "X Y", [](ScriptContext&, const Args& a) -> std::string {
               float v[2];
               std::string e;
               // The range tests read v only after argFloats has succeeded, because || stops at
               // the first true operand; moving them in front would read unset floats. Both ends,
               // -1 and 1, are accepted.
               if (!argFloats(a, v, e) || v[0] < -1 || v[0] > 1 || v[1] < -1 || v[1] > 1)
                   return "move needs sideways and forward inputs between -1 and 1";
               KeyboardController* k = KeyboardController::Singleton;
               if (!k) return "move: there are no controls";
               // As a pushed stick: kept until changed.
               k->setAnalogMove({v[0], v[1]});
               return "";
           }});
    r.add({"look", 2, 2, "DX DY", [](ScriptContext&, const Args& a) -> std::string {
               float v[2];
               std::string e;
               if (!argFloats(a, v, e) || std::fabs(v[0]) > 1000 || std::fabs(v[1]) > 1000)
                   return "look needs two look deltas";
               KeyboardController* k = KeyboardController::Singleton;
               if (!k) return "look: there are no controls";
               // Passes the deltas on as look input, where aim sets the angles themselves.
               k->addLookInput({v[0], v[1]});
               return "";
           }});
    r.add({"aim", 2, 2, "YAW PITCH", [](ScriptContext&, const Args& a) -> std::string {
               float v[2];
               std::string e;
               if (!argFloats(a, v, e) || std::fabs(v[0]) > 360 || std::fabs(v[1]) > 90)
                   return "aim needs a yaw within 360 degrees and a pitch within 90";
               PlayerMovement* pm = PlayerMovement::Singleton;
               if (!pm) return "aim: there is no player";
               // As a loaded map sets them, and the view there at once.
               pm->setRotX(v[0]);
               // The check above admits any pitch within 90 degrees, then the player's own limits
               // narrow it without an error: with a maximumY of 60, "aim 0 80" ends at 60. The yaw
               // is not clamped.
               pm->setRotY(std::clamp(v[1], pm->minimumY, pm->maximumY));
               // Has to follow both setters, so that the view snaps to the new yaw and pitch
               // together.
               pm->snapRotation();
               return "";
           }});
    r.add({"teleport", 3, 3, "X Y Z", [](ScriptContext&, const Args& a) -> std::string {
               float v[3];
               std::string e;
               // Parsing stops at the first bad coordinate, so e holds that one's message for the
               // reply. The player is moved only after all three have parsed, never by part of a
               // position.
               if (!argCoord(a[0], v[0], e) || !argCoord(a[1], v[1], e) || !argCoord(a[2], v[2], e))
                   return "teleport needs a position; " + e;
               PlayerMovement* pm = PlayerMovement::Singleton;
               if (!pm) return "teleport: there is no player";
               pm->setPlayerPosition({v[0], v[1], v[2]});
               return "";
           }});
    r.add({"jump", 0, 0, "", [](ScriptContext&, const Args&) -> std::string {
               // Falls back to Instance when Singleton is not set, and without either sets the
               // jump flag on the movement directly. The command fails only when all three are
               // missing.
               UIGamePlayMain* ui =
                   UIGamePlayMain::Singleton ? UIGamePlayMain::Singleton : UIGamePlayMain::Instance;
               if (ui)
                   ui->OnJumpBtnDown();
               else if (PlayerMovement::Singleton)
                   PlayerMovement::Singleton->jump = true;
               else
                   return "jump: there is no player";
               // The movement takes the press in the next frame and lets go of it after.
               return "";
           }});
    // Press and release are separate commands so that a script can let frames pass between them
    // and hold the key.
    r.add({"key-down", 1, 1, "SCANCODE",
           [](ScriptContext& c, const Args& a) { return keyEvent(c, a[0], true); }});
    r.add({"key-up", 1, 1, "SCANCODE",
           [](ScriptContext& c, const Args& a) { return keyEvent(c, a[0], false); }});
    r.add({"pad-down", 1, 1, "BUTTON",
           [](ScriptContext& c, const Args& a) { return padEvent(c, a[0], true); }});
    r.add(
        {"pad-up", 1, 1, "BUTTON", [](ScriptContext& c, const Args& a) { return padEvent(c, a[0], false); }});
    r.add({"mouse-motion", 2, 2, "DX DY", [](ScriptContext&, const Args& a) -> std::string {
               float v[2];
               std::string e;
               if (!argFloats(a, v, e) || std::fabs(v[0]) > 10000 || std::fabs(v[1]) > 10000)
                   return "mouse-motion needs two pixel distances";
               KeyboardController* k = KeyboardController::Singleton;
               if (!k) return "mouse-motion: there are no controls";
               // Pixels as the window reports them: y grows downward.
               k->mouseMotion({v[0], v[1]});
               return "";
           }});
    r.add({"pad-look", 2, 2, "X Y", [](ScriptContext&, const Args& a) -> std::string {
               float v[2];
               std::string e;
               if (!argFloats(a, v, e) || v[0] < -1 || v[0] > 1 || v[1] < -1 || v[1] > 1)
                   return "pad-look needs a stick position, each axis between -1 and 1";
               KeyboardController* k = KeyboardController::Singleton;
               if (!k) return "pad-look: there are no controls";
               // The look stick (y up), kept until changed.
               k->setAnalogLook({v[0], v[1]});
               return "";
           }});
    r.add({"bind-key", 2, 2, "ACTION SCANCODE", [](ScriptContext& c, const Args& a) -> std::string {
               auto act = inputActionFromName(a[0]);
               if (!act) return "unknown action " + a[0];
               // Tested before the scancode is parsed, so a fixed action gets this answer whatever
               // code was given.
               if (controls::isFixedAction(*act)) return "bind-key: " + a[0] + " keeps its key (Esc)";
               int code = 0;
               std::string e;
               // A word that is no integer stops here and never reaches rebind; rebind's own
               // refusal of a code gives the same message. This writes to the preferences without
               // the controls window, which controls-rebind needs open.
               if (!argInt(a[1], code, e) || !controls::rebind(c.session.engine().prefs, *act, code))
                   return "bind-key needs a scancode from 1 to 511 or 1001 to 1005 (mouse buttons), "
                          "other than Esc (41) and F11 (68)";
               return "";
           }});
}

// Returns before playerSection when there is no movement, for the same reason as fillHandDump: no
// empty section is made.
void fillMovementDump(Json& root) {
    const PlayerMovement* pm = PlayerMovement::Singleton;
    if (!pm) return;
    Json& p = playerSection(root);
    const Vec3 pos = pm->transform()->position();
    p.set("pos", vec3Json(pos.x, pos.y, pos.z));
    // rotX is the yaw and rotY the pitch, the order in which aim takes them.
    p.set("rotX", Json(pm->rotX));
    p.set("rotY", Json(pm->rotY));
    p.set("inWater", Json(pm->isInWater()));
}

}  // namespace

void registerPlayerCommands(ScriptRegistry& r) {
    addHandCommands(r);
    addMovementCommands(r);
}

void registerPlayerDump(DumpRegistry& r) {
    r.add("player", [](GameSession&, Json& root) {
        // The two calls can run in either order, since playerSection creates the object for
        // whichever comes first and their keys do not overlap.
        fillHandDump(root);
        fillMovementDump(root);
    });
}
