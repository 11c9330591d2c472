// Script commands and dump key of the raft: building as a peer would, asking the build preview.
#include "building/BuildSystem.h"
#include "formats/map/MapFormat.h"
#include "kinds/BuildableType.h"
#include "session/AreaCommands.h"
#include "session/Dump.h"
#include "session/GameSession.h"
#include "session/Script.h"

namespace {

// Holds the arguments build-at and try-place share. The fields are filled in order, so after a
// failed parse the ones before the bad argument may already be set; use them only when the error
// text is empty.
struct SlotArgs {
    BuildableType kind = BuildableType::Bad;
    int x = 0, y = 0, z = 0, rot = 0;
};

// Returns an empty string on success and the error text otherwise. It reads a[0] to a[4] without
// checking the size, so each command using it must be registered with exactly five arguments.
std::string parseSlotArgs(const std::string& cmd, const std::vector<std::string>& a, SlotArgs& out) {
    auto kind = buildableTypeFromName(a[0]);
    if (!kind) return "unknown raft element kind " + a[0];
    out.kind = *kind;
    std::string e;
    constexpr int kGrid = mapfile::kMaxGridCoordinate;
    // Each axis accepts -kGrid to kGrid, both ends included. The chain stops at the first bad
    // coordinate, so e describes that one.
    if (!argIntIn(a[1], -kGrid, kGrid, out.x, e) || !argIntIn(a[2], -kGrid, kGrid, out.y, e) ||
        !argIntIn(a[3], -kGrid, kGrid, out.z, e))
        return cmd + " needs whole-number grid coordinates; " + e;
    if (!argInt(a[4], out.rot, e) || out.rot < 0 || out.rot > 3) return cmd + " needs a rotation from 0 to 3";
    return "";
}

}  // namespace

void registerBuildCommands(ScriptRegistry& r) {
    r.add({"build-at", 5, 5, "KIND X Y Z ROT",
           [](ScriptContext&, const std::vector<std::string>& a) -> std::string {
               SlotArgs s;
               if (std::string err = parseSlotArgs("build-at", a, s); !err.empty()) return err;
               BuildSystem* bs = BuildSystem::Singleton;
               if (!bs) return "build-at: there is no build system";
               // A peer's build: no rules, no cost; a slot that already holds it stays as it is.
               bs->spawnOnGrid(s.kind, s.x, s.y, s.z, s.rot, false);
               return "";
           }});
    r.add({"try-place", 5, 5, "KIND X Y Z ROT",
           [](ScriptContext& c, const std::vector<std::string>& a) -> std::string {
               SlotArgs s;
               if (std::string err = parseSlotArgs("try-place", a, s); !err.empty()) return err;
               BuildSystem* bs = BuildSystem::Singleton;
               if (!bs) return "try-place: there is no build system";
               // Stays -1 when the menu has no such kind; 0 is a valid menu index.
               int bi = -1;
               // The loop runs to the end without a break, so if two menu entries had the same
               // kind the later one would be picked.
               for (int i = 0; i < bs->getAvailableBuildables(); ++i) {
                   const auto& t = bs->buildables[static_cast<size_t>(i)];
                   // A menu entry may be null or lack a Buildable; either is passed over, and the
                   // indices of the others stay as they are.
                   const Buildable* b = t ? t->getComponent<Buildable>() : nullptr;
                   if (b && b->type == s.kind) bi = i;
               }
               if (bi < 0) return "try-place: " + a[0] + " is not in the build menu";
               // As the player would: pick the element, turn it, aim at the slot.
               bs->preferredRotIndex = bs->chosenRotIndex = s.rot;
               bs->setupBuildable(bi);
               const bool allowed = bs->previewAtSlot(s.x, s.y, s.z);
               Json j = Json::object();
               j.set("allowed", Json(allowed));
               // Read back from the build system after the preview, not echoed from the argument,
               // so the output shows the rotation the preview ended with.
               j.set("rot", Json(bs->chosenRotIndex));
               c.out += j.dump() + "\n";
               return "";
           }});
}

void registerBuildDump(DumpRegistry& r) {
    r.add("raft", [](GameSession&, Json& root) {
        const BuildSystem* bs = BuildSystem::Singleton;
        // Without a build system the "raft" key is left out, which differs from a raft with a
        // count of 0.
        if (!bs) return;
        Json elements = Json::array();
        for (const auto& ref : bs->build()) {
            const Buildable* b = ref.get();
            // References whose element is gone are skipped, so the count covers live elements
            // only.
            if (!b) continue;
            Json e = Json::object();
            e.set("type", Json(buildableTypeName(b->type)));
            e.set("x", Json(b->gridX));
            e.set("y", Json(b->gridY));
            e.set("z", Json(b->gridZ));
            e.set("rot", Json(b->rotIndex));
            e.set("health", Json(b->health));
            elements.push(std::move(e));
        }
        Json bounds = Json::array();
        // The order is fixed: minX, maxX, minZ, maxZ. Height has no bounds here.
        for (int v : {bs->minX, bs->maxX, bs->minZ, bs->maxZ})
            bounds.push(Json(v));
        Json raft = Json::object();
        // The count has to be taken before the elements are moved into the raft object below.
        raft.set("count", Json(elements.size()));
        raft.set("bounds", std::move(bounds));
        raft.set("elements", std::move(elements));
        root.set("raft", std::move(raft));
    });
}
