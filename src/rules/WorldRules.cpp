/*
 * Decides whether a change to a shared world is allowed and, for devices and chests, carries it
 * out on the block or stack list passed in. Those functions check the request and the present
 * state first and write only when nothing can refuse any more, so a Refusal other than None leaves
 * the data as it was. The reach and item tests are plain predicates. sharedMapProblem holds a
 * whole map to the same limits and uses the chest and food tests again. No state is kept between
 * calls; timers are set here but not counted down.
 */
#include "rules/WorldRules.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "formats/map/MapFormat.h"

namespace rules {

// There is no default case, so a compiler that checks switches over enums can point out an
// enumerator without a text. The "?" at the end covers a number cast to Refusal from outside the
// enum.
const char* refusalName(Refusal r) {
    switch (r) {
        case Refusal::None:
            return "taken";
        case Refusal::BadValue:
            return "a value no game sends";
        case Refusal::OutOfReach:
            return "too far from the raft";
        case Refusal::Occupied:
            return "the place is taken";
        case Refusal::Unsupported:
            return "nothing to stand on or to remove";
        case Refusal::Limit:
            return "the shared world is full";
        case Refusal::NoDevice:
            return "no such device there";
        case Refusal::DeviceState:
            return "the device cannot take it now";
        case Refusal::NotAccepted:
            return "the device does not take that item";
        case Refusal::Chest:
            return "the chest's stacks do not allow it";
        case Refusal::ItemGone:
            return "the item is not in the sea";
        case Refusal::LastFloor:
            return "the last floor stays";
        case Refusal::Flood:
            return "too many corrections waiting";
    }
    return "?";
}

const char* refusalKey(Refusal r) {
    // Indexed by the enumerator's number, so the words must stand in the order of Refusal. Raising
    // kRefusalCount without adding a word would leave a null pointer at the end, which the bound
    // check below lets through.
    static const char* keys[kRefusalCount] = {
        "taken",        "bad_value",    "out_of_reach", "occupied",  "unsupported", "limit", "no_device",
        "device_state", "not_accepted", "chest",        "item_gone", "last_floor",  "flood"};
    const auto i = static_cast<size_t>(r);
    return i < std::size(keys) ? keys[i] : "unknown";
}

// ---- Where things may be ----

void RaftBox::widen(int32_t x, int32_t y, int32_t z) {
    // A fresh box is all zeros, so widening it with (3, 0, -2) gives x 0..3 and z -2..0, with the
    // origin still inside.
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
    minZ = std::min(minZ, z);
    maxZ = std::max(maxZ, z);
}

bool cellInReach(const RaftBox& b, int32_t x, int32_t y, int32_t z) {
    // Works in 64 bits so that applying kReachCells cannot overflow when a bound lies near the end
    // of int32. With x from -2 to 3, cells -10 to 11 pass.
    auto in = [](int64_t v, int64_t lo, int64_t hi) {
        return v >= lo - kReachCells && v <= hi + kReachCells;
    };
    return in(x, b.minX, b.maxX) && in(y, b.minY, b.maxY) && in(z, b.minZ, b.maxZ);
}

bool pointInReach(const RaftBox& b, float x, float y, float z, float margin) {
    if (!pointInWorld(x, y, z)) return false;
    // Bounds are scaled from cells to world units before the margin is applied. For a box of the
    // origin alone and a margin of 4, x and z run from -4 to 4, but y from -4 to 6, as its upper
    // bound is one level of 2 higher.
    auto in = [&](float v, int32_t lo, int32_t hi, float unit) {
        return v >= static_cast<float>(lo) * unit - margin && v <= static_cast<float>(hi) * unit + margin;
    };
    // A deck's top stands a little above its level; the margin covers what stands on it.
    return in(x, b.minX, b.maxX, kCellSize) && in(y, b.minY, b.maxY + 1, kLevelHeight) &&
           in(z, b.minZ, b.maxZ, kCellSize);
}

bool pointInWorld(float x, float y, float z) {
    auto ok = [](float c) { return std::isfinite(c) && std::fabs(c) <= mapfile::kMaxWorldCoordinate; };
    return ok(x) && ok(y) && ok(z);
}

bool wholeRotation(float x, float y, float z, float w) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || !std::isfinite(w)) return false;
    // The squared length saves a root: 0.9 to 1.1 lets the length itself run from about 0.95 to
    // 1.05, which leaves room for rounding. Four zeros give 0 and fail.
    const float n = x * x + y * y + z * z + w * w;
    return n > 0.9f && n < 1.1f;
}

// ---- Items ----

bool isRealItem(int32_t t) {
    // Takes the raw number so that a value matching no enumerator can be tested too. Both ends are
    // exclusive: None marks an empty place and TotalItemsCount the end of the list.
    return t > static_cast<int32_t>(ItemType::None) && t < static_cast<int32_t>(ItemType::TotalItemsCount);
}

bool isRawFood(ItemType t) {
    return t == ItemType::CodFish || t == ItemType::Potato || t == ItemType::TenchFish;
}

// ---- Devices ----
// States: 0 Empty, 1 working, 2 Ready.

Refusal startPurifier(PurifierBlock& p) {
    // A start while it works or is ready is refused, so the timer cannot be set back to 30 midway.
    if (p.state != 0) return Refusal::DeviceState;
    p = {1, kDeviceCycleSeconds};
    return Refusal::None;
}

Refusal takeWater(PurifierBlock& p) {
    if (p.state != 2) return Refusal::DeviceState;
    p = {0, 0};
    return Refusal::None;
}

Refusal startCooker(CookerBlock& c, ItemType food) {
    // Food is checked before the state, so a chest offered to a busy cooker is answered with
    // NotAccepted, not DeviceState.
    if (!isRawFood(food)) return Refusal::NotAccepted;
    if (c.state != 0) return Refusal::DeviceState;
    c = {1, food, kDeviceCycleSeconds};
    return Refusal::None;
}

Refusal takeFood(CookerBlock& c) {
    if (c.state != 2) return Refusal::DeviceState;
    // cookingType keeps the last food: startCooker overwrites it, and sharedMapProblem looks at it
    // only while the state is not 0.
    c.state = 0;
    c.timeLeft = 0;
    return Refusal::None;
}

Refusal startPalm(PalmBoxBlock& p) {
    if (p.state != 0) return Refusal::DeviceState;
    p = {1, 5, kPalmGrowSeconds, 0};
    return Refusal::None;
}

Refusal killPalm(PalmBoxBlock& p) {
    // A game's palm may be grown a little before the room's.
    const bool grown = p.state == 2 || (p.state == 1 && p.nowGrowTime >= p.totalGrowTime - kGrowSlackSeconds);
    // With the 240 seconds set by startPalm and a slack of 30, a growing palm may be felled from
    // 210 on; one at 200 is refused.
    if (!grown) return Refusal::DeviceState;
    p.state = 0;
    p.axeHitsLeftToDestroyTree = 5;
    p.nowGrowTime = 0;
    return Refusal::None;
}

Refusal addSeed(SeedBoxBlock& s) {
    for (SeedBoxSlotBlock& slot : s.slots) {
        if (slot.type != ItemType::None) continue;
        // Potato is the only kind planted here, which is why sharedMapProblem accepts no other in
        // a slot.
        slot = {ItemType::Potato, kSeedGrowSeconds, kSeedGrowSeconds};
        return Refusal::None;
    }
    return Refusal::DeviceState;
}

Refusal takePlants(SeedBoxBlock& s, uint8_t mask) {
    // Bit i of the mask stands for slot i, so 5 means slots 0 and 2. Zero would ask for nothing,
    // and values above 7 have bits beyond the third slot.
    if (mask == 0 || mask > 7) return Refusal::BadValue;
    // The first pass checks each chosen slot and the second clears them, so a mask naming one ripe
    // and one unripe slot takes neither. A slot with 30 seconds or less left counts as ripe.
    for (int i = 0; i < mapfile::kSeedBoxSlotCount; ++i) {
        if (!(mask & (1 << i))) continue;
        const SeedBoxSlotBlock& slot = s.slots[static_cast<size_t>(i)];
        if (slot.type == ItemType::None || slot.timeLeft > kGrowSlackSeconds) return Refusal::DeviceState;
    }
    for (int i = 0; i < mapfile::kSeedBoxSlotCount; ++i)
        if (mask & (1 << i)) s.slots[static_cast<size_t>(i)] = {};
    return Refusal::None;
}

// ---- Chests ----

int chestTotal(const std::vector<MapStack>& chest, ItemType t) {
    int n = 0;
    for (const MapStack& s : chest)
        if (s.type == t) n += s.count;
    return n;
}

int chestRoomFor(const std::vector<MapStack>& chest, ItemType t) {
    // Free places count as whole stacks of 100, then the gaps in stacks of this kind are added. A
    // chest with 60 of t and one stack of another kind has room for 600 + 40 = 640.
    int n = kChestStackLimit * (kChestMaxStacks - static_cast<int>(chest.size()));
    for (const MapStack& s : chest)
        if (s.type == t) n += kChestStackLimit - s.count;
    return n;
}

Refusal chestAdd(std::vector<MapStack>& chest, ItemType t, int32_t count) {
    if (!isRealItem(static_cast<int32_t>(t)) || count <= 0 || count > kMaxChestMove) return Refusal::BadValue;
    // Checking the whole room up front lets the loop below finish: it finds an open stack or a
    // free place for what remains, and no half-done move has to be undone.
    if (chestRoomFor(chest, t) < count) return Refusal::Chest;
    int left = count;
    while (left > 0) {
        // Adding 10 to a chest whose only stack of t holds 95 puts 5 there and 5 in a new stack on
        // the next turn.
        auto it = std::find_if(chest.begin(), chest.end(),
                               [&](const MapStack& s) { return s.type == t && s.count < kChestStackLimit; });
        // The insertion may move the vector's storage, so the iterator it returns replaces the old
        // one.
        if (it == chest.end()) it = chest.insert(chest.end(), MapStack{t, 0});
        const int n = std::min(left, kChestStackLimit - it->count);
        it->count += n;
        left -= n;
    }
    return Refusal::None;
}

Refusal chestTake(std::vector<MapStack>& chest, ItemType t, int32_t count) {
    if (!isRealItem(static_cast<int32_t>(t)) || count <= 0 || count > kMaxChestMove) return Refusal::BadValue;
    if (chestTotal(chest, t) < count) return Refusal::Chest;
    int left = count;
    // Emptied stacks stay at 0 until the loop is done, because erasing inside it would upset the
    // reverse iterator. Taking 50 from stacks of 100 and 30 empties the second and leaves 80 in
    // the first.
    for (auto it = chest.rbegin(); it != chest.rend() && left > 0; ++it) {
        if (it->type != t) continue;
        const int n = std::min(left, it->count);
        it->count -= n;
        left -= n;
    }
    std::erase_if(chest, [](const MapStack& s) { return s.type == ItemType::None || s.count == 0; });
    return Refusal::None;
}

bool chestContentsValid(const std::vector<MapStack>& chest) {
    if (chest.size() > static_cast<size_t>(kChestMaxStacks)) return false;
    // An empty chest passes, since all_of is true when there is nothing to test.
    return std::all_of(chest.begin(), chest.end(), [](const MapStack& s) {
        return isRealItem(static_cast<int32_t>(s.type)) && s.count >= 1 && s.count <= kChestStackLimit;
    });
}

// ---- Whole maps ----

std::string sharedMapProblem(const MapData& m) {
    if (m.raft.size() > kMaxSharedElements)
        return std::to_string(m.raft.size()) + " raft elements, more than a shared world holds";
    if (m.objects.size() > kMaxSharedObjects)
        return std::to_string(m.objects.size()) + " placed objects, more than a shared world holds";
    for (size_t i = 0; i < m.inventory.size(); ++i)
        if (m.inventory[i].count > kMaxStackCount)
            return "inventory slot " + std::to_string(i) + ": its count";
    size_t chests = 0;
    auto timer = [](float t) { return std::isfinite(t) && t >= kMinTimer && t <= kMaxTimer; };
    for (size_t i = 0; i < m.objects.size(); ++i) {
        const MapObject& o = m.objects[i];
        const std::string n = "placed object " + std::to_string(i);
        switch (o.kind) {
            case ItemType::Chest:
                // Counted over the whole map and before the contents, so the 201st chest is
                // reported as one too many whatever lies in it.
                if (++chests > kMaxSharedChests) return "more chests than a shared world holds";
                if (!chestContentsValid(o.chest)) return n + ": the chest's stacks";
                break;
            case ItemType::WaterPurifier:
                if (!timer(o.purifier.timeLeft)) return n + ": the purifier's timer";
                break;
            case ItemType::Cooker:
                if (!timer(o.cooker.timeLeft)) return n + ": the cooker's timer";
                if (o.cooker.state != 0 && !isRawFood(o.cooker.cookingType)) return n + ": the cooker's food";
                break;
            case ItemType::SeedPot:
                // Timers are checked in empty slots too, not just in planted ones.
                for (const SeedBoxSlotBlock& s : o.seedBox.slots)
                    if ((s.type != ItemType::None && s.type != ItemType::Potato) || !timer(s.timeLeft) ||
                        !timer(s.totalTime))
                        return n + ": a seed box slot";
                break;
            case ItemType::PalmBox:
                if (!timer(o.palmBox.totalGrowTime) || !timer(o.palmBox.nowGrowTime) ||
                    o.palmBox.axeHitsLeftToDestroyTree > 5)
                    return n + ": the palm box";
                break;
            default:
                break;
        }
    }
    return "";
}

}  // namespace rules
