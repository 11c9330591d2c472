// Script commands and the dump key of the raft devices: tapping a label, and every placed object.
#include "devices/Chest.h"
#include "devices/Cooker.h"
#include "devices/DeviceLabel.h"
#include "devices/PalmBox.h"
#include "devices/SeedBox.h"
#include "devices/StandingTorchScript.h"
#include "devices/WaterPurifier.h"
#include "engine/Engine.h"
#include "items/ItemSystem.h"
#include "kinds/ItemType.h"
#include "player/PlayerSystem.h"
#include "screens/UIGamePlayMain.h"
#include "session/AreaCommands.h"
#include "session/Dump.h"
#include "session/GameSession.h"
#include "session/Script.h"

namespace {

// ---- Device fields of an object's dump entry: one function per device, listed below. Each
// writes "state" (the device's state by name) and its own fields and timers. ----

void purifierFields(const GameObject& o, Json& j) {
    // Each of these functions is tried on every object and returns at once when its component is
    // absent, leaving the entry as objectJson prepared it.
    const WaterPurifier* d = o.getComponent<WaterPurifier>();
    if (!d) return;
    j.set("state", Json(waterPurifierStateName(d->state)));
    j.set("timeLeft", Json(d->timeLeft));
}

void cookerFields(const GameObject& o, Json& j) {
    const Cooker* d = o.getComponent<Cooker>();
    if (!d) return;
    j.set("state", Json(cookerStateName(d->state)));
    j.set("cookingType", Json(itemTypeName(d->cookingType)));
    j.set("timeLeft", Json(d->timeLeft));
    // Null when nothing is on the cooker; otherwise the name of the object placed there.
    j.set("food", d->cookingObj ? Json(d->cookingObj->name) : Json(nullptr));
    // Tests the pointer first, so a cooker without a fire object reads as not burning.
    j.set("fire", Json(d->fire && d->fire->activeSelf()));
}

void seedBoxFields(const GameObject& o, Json& j) {
    const SeedBox* d = o.getComponent<SeedBox>();
    if (!d) return;
    // Derived from the slots, with ripe taking precedence: one ready slot and two free ones give
    // "Ripe", one growing and two free give "Growing", and only three free slots give "Empty". The
    // 3 is the number of slots in a box and must change with it.
    j.set("state",
          Json(d->getReadySlotCount() > 0 ? "Ripe" : (d->getFreeSlots() == 3 ? "Empty" : "Growing")));
    Json slots = Json::array();
    for (const SeedBoxSlot& s : d->slots) {
        Json sj = Json::object();
        sj.set("type", Json(itemTypeName(s.type)));
        sj.set("timeLeft", Json(s.timeLeft));
        sj.set("totalTime", Json(s.totalTime));
        // One axis stands for the plant's size; a slot without a plant instance reports 0.
        sj.set("scale", Json(s.inst ? s.inst->transform().localScale().x : 0.f));
        slots.push(std::move(sj));
    }
    j.set("slots", std::move(slots));
}

void palmBoxFields(const GameObject& o, Json& j) {
    const PalmBox* d = o.getComponent<PalmBox>();
    if (!d) return;
    j.set("state", Json(palmBoxStateName(d->state)));
    j.set("axeHitsLeftToDestroyTree", Json(d->axeHitsLeftToDestroyTree));
    j.set("totalGrowTime", Json(d->totalGrowTime));
    j.set("nowGrowTime", Json(d->nowGrowTime));
    j.set("health", Json(d->health));
    // The model may be missing, so "tree" and "treeScale" fall back to false and 0. A tree that
    // exists but is inactive gives false with its real scale.
    const GameObject* tree = d->palmModel.get();
    j.set("tree", Json(tree && tree->activeSelf()));
    j.set("treeScale", Json(tree ? tree->transform().localScale().x : 0.f));
}

// Writes no "state", so a chest keeps the null that objectJson sets; its contents are listed slot
// by slot in order.
void chestFields(const GameObject& o, Json& j) {
    const Chest* d = o.getComponent<Chest>();
    if (!d) return;
    Json items = Json::array();
    for (const InventorySlot& s : d->items) {
        Json sj = Json::object();
        sj.set("type", Json(itemTypeName(s.type)));
        sj.set("count", Json(s.count));
        items.push(std::move(sj));
    }
    j.set("items", std::move(items));
}

// Also leaves "state" null. Fire and light are separate objects and are reported separately, since
// one can be active without the other.
void standingTorchFields(const GameObject& o, Json& j) {
    const StandingTorchScript* d = o.getComponent<StandingTorchScript>();
    if (!d) return;
    j.set("fire", Json(d->fire && d->fire->activeSelf()));
    j.set("lit", Json(d->light && d->light->activeSelf()));
}

using DeviceFields = void (*)(const GameObject&, Json&);
// Add a line per device kind.
const DeviceFields kDeviceFields[] = {
    purifierFields, cookerFields, seedBoxFields, palmBoxFields, chestFields, standingTorchFields,
};

// The label of the object, if any: its caption and whether it is a hint.
void labelFields(const GameObject& o, Json& j) {
    // A label belongs to the object when its owner is that very object, compared by address. The
    // first match wins, and labels waiting to be destroyed are passed over so that a dying one
    // does not hide its replacement. The search runs once per dumped object, so its cost grows
    // with objects times labels.
    for (DeviceLabel* b : scene().findObjectsOfType<DeviceLabel>(false)) {
        if (b->owner.get() != &o || b->gameObject()->isPendingDestroy()) continue;
        Json l = Json::object();
        l.set("text", Json(b->text()));
        l.set("hint", Json(b->bIsHintOnly));
        l.set("tappable", Json(b->isTappable()));
        j.set("label", std::move(l));
        return;
    }
    // Written as an explicit null, so every entry has a "label" key.
    j.set("label", Json(nullptr));
}

// Builds one entry of "objects". The null "state" has to be set before the device functions run,
// or it would wipe out what they wrote.
Json objectJson(const GameObject& o) {
    Json j = Json::object();
    j.set("kind", Json(itemTypeName(ItemSystem::findItemTypeForObject(&o))));
    const Vec3 p = o.transform().position();
    const Vec3 r = o.transform().eulerAngles();
    j.set("pos", vec3Json(p.x, p.y, p.z));
    j.set("rot", vec3Json(r.x, r.y, r.z));
    j.set("state", Json(nullptr));  // furniture has none; devices fill it in
    // All functions run on every object, so no lookup by kind is needed; one with two device
    // components would get the fields of both, and the later "state" would stand.
    for (DeviceFields f : kDeviceFields)
        f(o, j);
    labelFields(o, j);
    return j;
}

}  // namespace

void registerDeviceCommands(ScriptRegistry& r) {
    r.add({"tap-label", 0, 0, "", [](ScriptContext&, const std::vector<std::string>&) -> std::string {
               // The tap is aimed at the middle of the screen: at 1280 by 720 that is (640, 360).
               // It uses the size held by the renderer, which GameSession sets from the launch
               // options, so it works without a window too.
               const Engine& e = engine();
               const Vec2 centre(static_cast<float>(e.render.screenWidth) * 0.5f,
                                 static_cast<float>(e.render.screenHeight) * 0.5f);
               // Labels are drawn with the HUD only; nothing in reach is a tap on the world, as for
               // a player: noted, not an error.
               const UIGamePlayMain* ui = UIGamePlayMain::Singleton;
               // The label stays null when there is no game screen, when the HUD is inactive, or
               // when no tappable label is found near the centre; the three cases end in the same
               // debug line.
               DeviceLabel* b = ui && ui->hud.Hud.active ? findNearestTappableLabel(centre) : nullptr;
               if (b)
                   b->MyOnClick();
               else
                   debugLog().debug("tap-label: no label to tap");
               return "";
           }});
}

void registerDeviceDump(DumpRegistry& r) {
    // Dead references and objects waiting to be destroyed are left out, so an index such as the 0
    // in "/objects/0" counts dumped entries, not positions in createdObjects, and can shift when
    // an earlier object goes.
    r.add("objects", [](GameSession&, Json& root) {
        PlayerSystem* ps = PlayerSystem::Singleton;
        if (!ps) return;
        Json list = Json::array();
        for (const Ref<GameObject>& ref : ps->createdObjects)
            if (const GameObject* o = ref.get(); o && !o->isPendingDestroy()) list.push(objectJson(*o));
        root.set("objects", std::move(list));
    });
}
