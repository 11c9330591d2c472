/*
 * Builds a JSON tree from the result of a map read. Small helpers each turn one kind of value into
 * JSON, and mapReadToJson joins their results section by section, building a child in full before
 * moving it into its parent. The file version decides whether an object's device fields appear.
 * The last section, "read", describes the reading itself, so a partly read map still gives a
 * complete document.
 */
#include "app/mapkit/MapJson.h"

#include <array>
#include <string_view>

namespace {

// The empty name is the sign of a value without a member name. Testing it first keeps an empty
// string out of the output.
Json itemJson(ItemType t) {
    const auto name = itemTypeName(t);
    if (name.empty()) return Json(static_cast<int>(t));
    return Json(name);
}

Json buildableJson(BuildableType t) {
    const auto name = buildableTypeName(t);
    if (name.empty()) return Json(static_cast<int>(t));
    return Json(name);
}

// The devices' state enumerations share their shape: Empty, working, Ready.
Json stateJson(int32_t v, std::string_view working) {
    // Only the middle name differs between devices, so the caller passes it: with "Cooking", 1
    // gives "Cooking", 2 gives "Ready" and 7 stays the number 7.
    const std::array<std::string_view, 3> names = {"Empty", working, "Ready"};
    // The sign is tested before the cast, because -1 as a size_t would index far outside the
    // array.
    if (v >= 0 && v < 3) return Json(names[static_cast<size_t>(v)]);
    return Json(static_cast<int>(v));
}

// The components carry no keys, so their order is the format: x, y, z.
Json vec(const MapVec3& v) {
    Json a = Json::array();
    a.push(v.x);
    a.push(v.y);
    a.push(v.z);
    return a;
}

// The scalar part w comes last, after x, y and z.
Json quat(const MapQuat& q) {
    Json a = Json::array();
    a.push(q.x);
    a.push(q.y);
    a.push(q.z);
    a.push(q.w);
    return a;
}

Json bar(const MapBar& b) {
    Json o = Json::object();
    o.set("max", b.max);
    o.set("cur", b.cur);
    return o;
}

// Keeps the order and skips nothing, so a stack's place in the array is its place in the vector.
Json stacks(const std::vector<MapStack>& s) {
    Json a = Json::array();
    for (const auto& st : s) {
        Json o = Json::object();
        o.set("type", itemJson(st.type));
        o.set("count", static_cast<int>(st.count));
        a.push(std::move(o));
    }
    return a;
}

Json object(const MapObject& ob, bool devices) {
    Json o = Json::object();
    o.set("kind", itemJson(ob.kind));
    o.set("pos", vec(ob.pos));
    o.set("rot", quat(ob.rot));
    // Chest contents are written ahead of the devices test and so appear for every file version.
    if (ob.kind == ItemType::Chest) o.set("items", stacks(ob.chest));
    // Without device blocks the device fields are left out, so their in-memory values are not
    // shown as if the file had held them.
    if (!devices) return o;
    switch (ob.kind) {
        case ItemType::WaterPurifier:
            o.set("state", stateJson(ob.purifier.state, "Purifying"));
            o.set("timeLeft", ob.purifier.timeLeft);
            break;
        case ItemType::Cooker:
            o.set("state", stateJson(ob.cooker.state, "Cooking"));
            o.set("cookingType", itemJson(ob.cooker.cookingType));
            o.set("timeLeft", ob.cooker.timeLeft);
            break;
        // The braces give slots its own scope; without them the later case labels would jump past
        // its initialization, which C++ forbids.
        case ItemType::SeedPot: {
            Json slots = Json::array();
            for (const auto& s : ob.seedBox.slots) {
                Json so = Json::object();
                so.set("type", itemJson(s.type));
                so.set("timeLeft", s.timeLeft);
                so.set("totalTime", s.totalTime);
                slots.push(std::move(so));
            }
            o.set("slots", std::move(slots));
            break;
        }
        case ItemType::PalmBox:
            o.set("state", stateJson(ob.palmBox.state, "Growing"));
            o.set("axeHitsLeftToDestroyTree", static_cast<int>(ob.palmBox.axeHitsLeftToDestroyTree));
            o.set("totalGrowTime", ob.palmBox.totalGrowTime);
            o.set("nowGrowTime", ob.palmBox.nowGrowTime);
            break;
        // Kinds without a case, including numbers outside the enumeration, keep just the common
        // fields.
        default:
            break;
    }
    return o;
}

}  // namespace

// fileSize comes from the caller and is printed beside bytesRead, so the two can be compared.
Json mapReadToJson(const MapReadResult& r, size_t fileSize) {
    const MapData& m = r.map;
    Json j = Json::object();
    j.set("version", static_cast<int>(m.version));

    Json p = Json::object();
    p.set("pos", vec(m.playerPos));
    p.set("cameraRot", quat(m.cameraRot));
    p.set("rotX", m.rotX);
    p.set("rotY", m.rotY);
    p.set("health", bar(m.health));
    p.set("food", bar(m.food));
    p.set("drink", bar(m.drink));
    j.set("player", std::move(p));

    j.set("inventory", stacks(m.inventory));
    j.set("activeItem", itemJson(m.activeItem));
    Json q = Json::array();
    for (ItemType t : m.quickBar)
        q.push(itemJson(t));
    j.set("quickbar", std::move(q));

    Json raft = Json::object();
    raft.set("count", m.raft.size());
    Json els = Json::array();
    for (const auto& e : m.raft) {
        Json o = Json::object();
        o.set("type", buildableJson(e.type));
        o.set("x", static_cast<int>(e.x));
        o.set("y", static_cast<int>(e.y));
        o.set("z", static_cast<int>(e.z));
        o.set("rot", static_cast<int>(e.rot));
        els.push(std::move(o));
    }
    raft.set("elements", std::move(els));
    j.set("raft", std::move(raft));

    Json objs = Json::array();
    // One version holds for the whole file, so the question is settled once for all objects.
    const bool devices = mapfile::hasDeviceBlocks(m.version);
    for (const auto& ob : m.objects)
        objs.push(object(ob, devices));
    j.set("objects", std::move(objs));

    // Null means the map has no floating block at all; a block without items gives a count of 0
    // and an empty array instead.
    if (m.floating) {
        Json f = Json::object();
        f.set("count", m.floating->size());
        Json items = Json::array();
        for (const auto& it : *m.floating) {
            Json o = Json::object();
            o.set("id", static_cast<int>(it.id));
            o.set("pos", vec(it.pos));
            items.push(std::move(o));
        }
        f.set("items", std::move(items));
        j.set("floating", std::move(f));
    } else {
        j.set("floating", nullptr);
    }
    j.set("trailingBytes", m.trailing.size());

    Json rd = Json::object();
    // This reflects stoppedEarly alone. Damage to the floating block and unplaceable objects are
    // reported under their own keys, so "complete" can be true beside them.
    rd.set("complete", !r.stoppedEarly);
    rd.set("size", fileSize);
    rd.set("bytesRead", r.bytesRead);
    // These two keys exist only after an early stop, so a consumer should look at "complete"
    // first.
    if (r.stoppedEarly) {
        rd.set("stoppedIn", mapSectionName(r.stoppedIn));
        rd.set("error", r.error);
    }
    rd.set("floatingDamaged", r.floatingDamaged);
    Json un = Json::array();
    for (size_t i : r.unplaceableObjects)
        un.push(i);
    rd.set("unplaceableObjects", std::move(un));
    j.set("read", std::move(rd));
    return j;
}
