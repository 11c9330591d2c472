// Script commands and dump keys of the items: giving, crafting, the inventory and the debris.
#include "engine/Engine.h"
#include "items/CraftSystem.h"
#include "items/InventorySystem.h"
#include "items/Item.h"
#include "items/ItemSystem.h"
#include "kinds/ItemType.h"
#include "session/AreaCommands.h"
#include "session/Dump.h"
#include "session/GameSession.h"
#include "session/Script.h"

namespace {

// Returns the parsed kind through t and reports success by the bool. On an unknown name t keeps
// the value the caller gave it and only err is written, so callers must test the result before
// using t.
bool argItem(const std::string& s, ItemType& t, std::string& err) {
    if (auto v = itemTypeFromName(s)) {
        t = *v;
        return true;
    }
    err = "unknown item kind " + s;
    return false;
}

}  // namespace

void registerItemCommands(ScriptRegistry& r) {
    r.add({"give", 2, 2, "ITEM COUNT", [](ScriptContext&, const std::vector<std::string>& a) -> std::string {
               ItemType t = ItemType::None;
               int n = 0;
               std::string e;
               if (!argItem(a[0], t, e)) return e;
               // The text that argInt leaves in e is dropped here: a word such as abc and a count
               // of -1 both end in this one message. n is compared only once it has been parsed.
               if (!argInt(a[1], n, e) || n < 0) return "give needs a count of 0 or more";
               // Tested after both arguments, so a bad kind or count is reported even when no
               // inventory exists.
               if (!InventorySystem::Singleton) return "give: there is no inventory";
               // Refused kinds (None, Barrel) and a count of 0 add nothing, as in the game.
               InventorySystem::Singleton->addItem(t, n, false);
               return "";
           }});
}

void registerItemDump(DumpRegistry& r) {
    r.add("inventory", [](GameSession&, Json& root) {
        // Without an inventory the key is not written by this dump at all, which differs from an
        // inventory whose array is empty.
        if (!InventorySystem::Singleton) return;
        Json inv = Json::array();
        // Slots are written in order and none is skipped, so a position in the JSON array equals
        // the slot index.
        for (const InventorySlot& s : InventorySystem::Singleton->slots) {
            Json slot = Json::object();
            slot.set("type", Json(itemTypeName(s.type)));
            slot.set("count", Json(s.count));
            inv.push(std::move(slot));
        }
        root.set("inventory", std::move(inv));
    });
    r.add("floating", [](GameSession&, Json& root) {
        if (!ItemSystem::Singleton) return;
        Json items = Json::array();
        // The list is fetched once; count and items below both come from it and therefore agree
        // within one dump.
        const std::vector<Item*> all = ItemSystem::Singleton->floatingItems();
        for (Item* it : all) {
            const Vec3 p = it->transform()->position();
            Json j = Json::object();
            j.set("type", Json(itemTypeName(it->type)));
            j.set("pos", vec3Json(p.x, p.y, p.z));
            j.set("inNet", Json(it->isInNet()));
            j.set("onHook", Json(it->isOnHook()));
            // The spawn id: which item it is on every device of a shared game.
            j.set("id", Json(it->spawnTime));
            items.push(std::move(j));
        }
        Json f = Json::object();
        f.set("count", Json(all.size()));
        f.set("items", std::move(items));
        root.set("floating", std::move(f));
    });
}
