/*
 * Keeps one raft shared over UDP: local changes wait as numbered records and go out with the
 * player's pose, while relay datagrams move the avatars, correct the shared clock and change the
 * world. sendPacket repeats the oldest unacknowledged records until the relay's ack takes them out
 * of unsentUpdates, so a lost datagram loses no change. processDatagram turns incoming records
 * into Builds that applyRecord hands to the matching function in kHandlers. svSeq, the last
 * sequence applied, filters out repeats and travels back as the ack. The socket has to be opened
 * by setupUDPClient first, and shutdownGame ends the game and frees the avatars.
 */
#include "network/UDPGameConnection.h"

#include <array>
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <glm/geometric.hpp>

#include "building/BuildSystem.h"
#include "building/Buildable.h"
#include "core/ports/GameScreens.h"
#include "devices/Chest.h"
#include "devices/Cooker.h"
#include "devices/PalmBox.h"
#include "devices/SeedBox.h"
#include "devices/WaterPurifier.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/StaticReset.h"
#include "items/InventorySystem.h"
#include "items/Item.h"
#include "items/ItemSystem.h"
#include "network/NetPlayer.h"
#include "player/PlayerMovement.h"
#include "player/PlayerSystem.h"
#include "rules/WorldRules.h"

namespace {

using UT = wire::UpdateType;

// Both clocks are static members and outlive any one connection object, so they need a reset of
// their own or the next game would begin with the last one's time.
const StaticReset kResetClock([] {
    UDPGameConnection::svTime = 0;
    UDPGameConnection::realTime = 0;
});

// Clock correction: beyond this the estimate jumps to the server's time, beyond the smaller
// bound it creeps toward it, so that debris positions stay smooth.
constexpr int64_t kHardResetMs = 300;
constexpr int64_t kSoftResetMs = 50;
// Smaller than kSoftResetMs, so that a step cannot carry the estimate past the server's time: a
// difference of 51 ms becomes 31 ms, still on the same side.
constexpr int32_t kSoftStepMs = 20;
// The largest datagram a socket can bring.
constexpr size_t kReceiveBufferSize = 65536;
// A shared game's debris drifts 0.1 unit per second of the shared clock.
constexpr double kDriftPerMs = 1e-4;
// A game may see a few more items than the room keeps (its own sink time differs by a frame or
// two); a relay that sends far more is not sending debris.
constexpr size_t kMaxFloatingItemsSeen = 2 * rules::kMaxFloatingItems;

// Raised by applyRecord around a handler and read through applyingRemote(), which lets gameplay
// code tell an incoming change from one the local player made.
bool gApplyingRemote = false;

// One line per datagram or record: kept for the state dump, written only with chatty lines on.
void trace(const std::string& line) {
    debugLog().trace(line);
}

// Six significant digits at most, which is enough for log text: 1234567 comes out as 1.23457e+06.
std::string num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

std::string vecText(const Vec3& v) {
    return num(v.x) + " " + num(v.y) + " " + num(v.z);
}

Vec3 toVec(const wire::WVec3& v) {
    return {v.x, v.y, v.z};
}

wire::WVec3 toWire(const Vec3& v) {
    return {v.x, v.y, v.z};
}

// A kind without a name is shown by its number, so the log still tells which value a garbled
// record carried.
std::string itemName(ItemType t) {
    const std::string_view n = itemTypeName(t);
    return n.empty() ? std::to_string(static_cast<int>(t)) : std::string(n);
}

// Positions from a peer lie in the world: finite, and no farther out than any raft could reach.
// Anything else (a garbled record) would put objects where physics cannot hold them.
constexpr float kWorldLimit = 1e6f;

// One bad component rejects the whole vector. processDatagram puts Euler angles through the same
// test, where the limit keeps out absurd values rather than far places.
bool inWorld(const wire::WVec3& v) {
    auto ok = [](float c) { return std::isfinite(c) && std::fabs(c) <= kWorldLimit; };
    return ok(v.x) && ok(v.y) && ok(v.z);
}

// A remote rotation that is not a rotation (all zero, not finite) stands upright instead.
Quat safeQuat(const Quat& q) {
    const float len = glm::length(q);
    // A NaN or infinite component makes the length non-finite, so one test covers both that and
    // the all-zero case. Quat takes w first, which makes (1, 0, 0, 0) the identity.
    if (!std::isfinite(len) || len < 1e-6f) return Quat(1, 0, 0, 0);
    // Peers may send a rotation of another length; scaling brings it back to unit length, as w = 2
    // with x, y, z = 0 becomes w = 1.
    return q / len;
}

// The fallback is static because a reference to it is returned. Without a build system the reach
// checks measure from this default box.
const rules::RaftBox& raftBox() {
    static const rules::RaftBox kNone;
    return BuildSystem::Singleton ? BuildSystem::Singleton->box() : kNone;
}

// Returns void so that a handler can log and leave in one statement, "return ignored(...)".
void ignored(const Build& b, const std::string& why) {
    trace("UDP: ignored " + wire::updateTypeName(b.ut) + ": " + why);
}

bool ignoredOutside(const Build& b) {
    trace("UDP: ignored " + wire::updateTypeName(b.ut) + " at " + vecText(b.pos) + ", outside the world");
    return false;
}

// The placed device of kind `kind` standing at the record's place with its component T, logging
// the miss lines of the record when there is none.
template <class T>
T* deviceAt(const Build& b, ItemType kind, const char* notThere, const char* wrongKind) {
    // Checked before the search, so that a garbled position is not compared with the placed
    // objects.
    if (!rules::pointInWorld(b.pos.x, b.pos.y, b.pos.z)) {
        ignoredOutside(b);
        return nullptr;
    }
    PlayerSystem* ps = PlayerSystem::Singleton;
    // A record carries no object id: a device is known by its kind and its place alone, so both
    // have to match here.
    GameObject* o = ps ? ps->findObjectWithinRangeOfType(b.pos, kind) : nullptr;
    if (!o) {
        trace(notThere);
        return nullptr;
    }
    T* c = o->getComponent<T>();
    // A null component is returned like a missing object; callers test the one pointer and do
    // nothing in either case.
    if (!c) trace(wrongKind);
    return c;
}

// ---------------------------------------------------------------------------------------------
// The handlers, one per kind of record a device applies.

void applyBuildNew(const Build& b) {
    BuildSystem* bs = BuildSystem::Singleton;
    if (!bs) return;
    // Four quarter turns, 0 to 3, are accepted. The kind, turn, reach and size checks all come
    // before the spawn, so a refused record leaves the raft as it was.
    if (!rules::isElementKind(b.type) || b.rotIndex < 0 || b.rotIndex > 3)
        return ignored(b, "no such element");
    if (!rules::cellInReach(bs->box(), b.x, b.y, b.z)) return ignored(b, "too far from the raft");
    // The limit is tested before adding, so the raft may reach kMaxSharedElements through this
    // path but not pass it.
    if (bs->build().size() >= rules::kMaxSharedElements) return ignored(b, "the raft is full");
    bs->spawnOnGrid(b.type, b.x, b.y, b.z, b.rotIndex, false);
}

void applyBuildRem(const Build& b) {
    BuildSystem* bs = BuildSystem::Singleton;
    if (!bs || !rules::isElementKind(b.type)) return;
    // As damage never takes it: the raft keeps its last floor.
    if (b.type == BuildableType::Floor && bs->countBuildablesForType(BuildableType::Floor) <= 1 &&
        bs->isTypeAtSlot(b.x, b.y, b.z, b.type, b.rotIndex))
        return ignored(b, "the last floor stays");
    // With one floor left, a record that names a floor at some other cell still gets this far,
    // because isTypeAtSlot is false there and the last floor is not at stake.
    bs->deleteOnGrid(b.type, b.x, b.y, b.z, b.rotIndex);
}

void applyObjectNew(const Build& b) {
    trace("Received oject spawn");
    PlayerSystem* pls = PlayerSystem::Singleton;
    if (!pls) return;
    if (!isPlaceableItemType(b.iType)) return ignored(b, "no placeable kind " + itemName(b.iType));
    // Creation demands a place near the raft, which is stricter than the pointInWorld test that
    // removals and device records go through.
    if (!rules::pointInReach(raftBox(), b.pos.x, b.pos.y, b.pos.z, rules::kObjectReach)) {
        ignoredOutside(b);
        return;
    }
    // An object of the same kind already found at that place means there is nothing to add;
    // creating another would leave two devices where later records expect one.
    if (pls->findObjectWithinRangeOfType(b.pos, b.iType)) {
        trace("Duplicated ObjectNew security: skipping " + itemName(b.iType));
        return;
    }
    size_t chests = 0;
    // Adds 1 for a chest and 0 for anything else; the test on the ref comes first so that an empty
    // one is not looked up.
    for (const Ref<GameObject>& o : pls->createdObjects)
        chests += o && ItemSystem::findItemTypeForObject(o.get()) == ItemType::Chest;
    // Two limits apply: one on all objects together and a separate one on chests, which matters
    // only when the new object is itself a chest.
    if (pls->createdObjects.size() >= rules::kMaxSharedObjects ||
        (b.iType == ItemType::Chest && chests >= rules::kMaxSharedChests))
        return ignored(b, "the raft holds all the objects it may");
    // Null stands for both cases, no item system or a failed creation, and ends in the same log
    // line.
    GameObject* go = ItemSystem::Singleton ? ItemSystem::Singleton->createItemOfType(b.iType) : nullptr;
    if (!go) {
        trace("UDPGAmeConn: Recive: failed to create " + itemName(b.iType));
        return;
    }
    // Placed first and activated afterwards, so that activation finds the object at its final
    // position with a unit rotation.
    go->transform().setPositionAndRotation(b.pos, safeQuat(b.rot));
    go->setActive(true);
}

void applyObjectRem(const Build& b) {
    if (!isPlaceableItemType(b.iType)) return ignored(b, "no placeable kind " + itemName(b.iType));
    // A removal adds nothing to the scene, so it needs no reach check; the place just has to lie
    // in the world.
    if (!rules::pointInWorld(b.pos.x, b.pos.y, b.pos.z)) {
        ignoredOutside(b);
        return;
    }
    if (PlayerSystem* pls = PlayerSystem::Singleton)
        pls->destroyObjectOfTypeAt(b.iType, b.pos.x, b.pos.y, b.pos.z);
}

void applyPurifierStart(const Build& b) {
    trace("Purifier start received");
    if (auto* p = deviceAt<WaterPurifier>(b, ItemType::WaterPurifier,
                                          "NETSTartPurifier: Somehow purifier was not in the place",
                                          "NETSTartPurifier: Somehow object is not ap urifier"))
        p->startPurifier(false);
}

void applyPurifierDone(const Build& b) {
    trace("Purifier done received");
    if (auto* p = deviceAt<WaterPurifier>(b, ItemType::WaterPurifier,
                                          "NETSTartDone: Somehow purifier was not in the place",
                                          "NETSTartDone: Somehow object is not ap urifier")) {
        // Done is done on every device, however long each one saw it purify.
        p->timeLeft = 0;
        // The state is set directly instead of waiting for this device's own countdown, which may
        // have started later than the sender's; clearing timeLeft leaves no time on a purifier
        // that is ready.
        p->setState(WaterPurifierState::Ready);
    }
}

void applyWaterTaken(const Build& b) {
    trace("Water taken received");
    if (auto* p = deviceAt<WaterPurifier>(b, ItemType::WaterPurifier,
                                          "NETtakenPuri: Somehow puri was not in the place",
                                          "NETtakenPuri: Somehow object is not a puri"))
        p->onWaterTaken();
}

void applyCookerStart(const Build& b) {
    trace("Cooker start received");
    // The food kind comes from the peer, so it is checked before the cooker is even looked up.
    if (!rules::isRawFood(b.iType)) return ignored(b, "a cooker does not cook " + itemName(b.iType));
    if (auto* c = deviceAt<Cooker>(b, ItemType::Cooker, "NETSTartCooker: Somehow Cooker was not in the place",
                                   "NETSTartCooker: Somehow object is not a cooker"))
        c->startCooking(b.iType, false);
}

void applyCookerDone(const Build& b) {
    trace("Cooker done received");
    if (!rules::isRawFood(b.iType)) return ignored(b, "a cooker does not cook " + itemName(b.iType));
    if (auto* c = deviceAt<Cooker>(b, ItemType::Cooker, "NETDoneCooker: Somehow Cooker was not in the place",
                                   "NETDoneCooker: Somehow object is not a cooker")) {
        // The food is set before the cooking is ended, since this cooker may hold another kind or
        // none if the start was not applied here. The order matters: the finish has to find the
        // right food in place.
        c->setCookingType(b.iType);
        c->timeLeft = 0;
        c->handleCookingFinished();
    }
}

// There is no food check as in the two handlers above, because this record carries nothing but a
// place.
void applyFoodTaken(const Build& b) {
    trace("Cooker taken received");
    if (auto* c = deviceAt<Cooker>(b, ItemType::Cooker, "NETtakenCooker: Somehow Cooker was not in the place",
                                   "NETtakenCooker: Somehow object is not a cooker"))
        c->onFoodTakenFromCooker();
}

void applyPalmStart(const Build& b) {
    trace("Palm start received");
    if (auto* p =
            deviceAt<PalmBox>(b, ItemType::PalmBox, "NETSTartPalm: Somehow palmbox was not in the place",
                              "NETSTartPalm: Somehow object is not a palm"))
        p->startGrowing(false);
}

void applyPalmReady(const Build& b) {
    trace("Palm done received");
    if (auto* p = deviceAt<PalmBox>(b, ItemType::PalmBox, "NETSTartDone: Somehow Palm was not in the place",
                                    "NETSTartDone: Somehow object is not a palm"))
        p->setNetworkedPalmReady();
}

void applyPalmKilled(const Build& b) {
    trace("Palm killed received");
    if (auto* p = deviceAt<PalmBox>(b, ItemType::PalmBox, "NETSTartDone: Somehow Palm was not in the place",
                                    "NETSTartDone: Somehow object is not a palm"))
        p->setNetworkedPalmKilled();
}

void applySeedAdded(const Build& b) {
    trace("Seed added received");
    // The record holds no seed kind, only the place, so the kind planted is fixed here.
    if (auto* s = deviceAt<SeedBox>(b, ItemType::SeedPot, "NETSeedAdded: Somehow sb was not in the place",
                                    "NETSeedAdded: Somehow object is not a sb"))
        s->addSeed(ItemType::Potato, false);
}

void applyPlantsTaken(const Build& b) {
    trace("plants taken received");
    // One bit per slot, lowest first: flags of 5 (binary 101) take the plants of slots 0 and 2 and
    // leave slot 1.
    if (auto* s = deviceAt<SeedBox>(b, ItemType::SeedPot, "NETPlantsTaken: Somehow sb was not in the place",
                                    "NETPlantsTaken: Somehow object is not a sb"))
        s->takePlants((b.flags & 1) != 0, (b.flags & 2) != 0, (b.flags & 4) != 0);
}

// Leaves the world alone. The marker still uses up a sequence number, which processDatagram has
// already counted in svSeq.
void applySkip(const Build&) {}

// Serves both GiveItem and TakeItem; for these kinds rotIndex holds the count, as fromRecord put
// it there.
void applyInventory(const Build& b) {
    // Only real kinds and counts a chest move can carry reach the inventory: a stray record must
    // not plant a kind the game does not know, a negative stack or one that overflows.
    if (!rules::isRealItem(static_cast<int32_t>(b.iType)) || b.rotIndex <= 0 ||
        b.rotIndex > rules::kMaxChestMove) {
        trace("UDP: ignored " + wire::updateTypeName(b.ut) + " of " + itemName(b.iType) + " x " +
              std::to_string(b.rotIndex));
        return;
    }
    if (InventorySystem* inv = InventorySystem::Singleton) {
        if (b.ut == UT::GiveItem)
            inv->addItem(b.iType, b.rotIndex, false);
        else
            inv->takeFunds(b.iType, b.rotIndex);
    }
    // Runs after the inventory has changed, so that an open chest window is redrawn with the new
    // amounts.
    ports::screens().refreshChestWindow();
}

// The whole content replaces the chest's, so the list is validated as a whole and refused as a
// whole; no part of a bad list is applied.
void applyChestState(const Build& b) {
    trace("chest state received");
    std::vector<MapStack> stacks;
    for (const InventorySlot& s : b.slots)
        stacks.push_back({s.type, s.count});
    if (!rules::chestContentsValid(stacks)) return ignored(b, "no chest holds that");
    if (auto* c = deviceAt<Chest>(b, ItemType::Chest, "NETStateChest: Somehow chest was not in the place",
                                  "NETStateChest: Somehow object is not a chest")) {
        // setChestState takes kinds and counts as two parallel arrays, index for index: slots of
        // kind 5 x 3 and kind 9 x 1 become {5, 9}, {3, 1} and a size of 2.
        std::vector<uint8_t> tmpB;
        std::vector<int32_t> tmpI;
        for (const InventorySlot& s : b.slots) {
            tmpB.push_back(static_cast<uint8_t>(s.type));
            tmpI.push_back(s.count);
        }
        c->setChestState(tmpB, tmpI, static_cast<int>(b.slots.size()));
    }
}

void applyItemSpawn(const Build& b) {
    ItemSystem* is = ItemSystem::Singleton;
    if (!is) return;
    if (!rules::pointInReach(raftBox(), b.pos.x, b.pos.y, b.pos.z, rules::kFloatingReach)) {
        ignoredOutside(b);
        return;
    }
    if (is->floatingItems().size() >= kMaxFloatingItemsSeen) return ignored(b, "the sea is full");
    // rotIndex is the item's spawn id here. The same number is its spawn time on the shared clock,
    // from which moveFloatingItemsByClock derives its position.
    is->netSpawnItem(b.pos.x, b.pos.y, b.pos.z, b.rotIndex);
}

// The item is found by its spawn id, which equals its spawnTime, so the position in the record is
// not used and needs no check.
void applyItemTaken(const Build& b) {
    ItemSystem* is = ItemSystem::Singleton;
    if (!is) return;
    // A hook holding it lets go before it goes.
    if (PlayerSystem* pls = PlayerSystem::Singleton)
        for (Item* it : is->floatingItems())
            if (it->spawnTime == b.rotIndex) pls->onItemRemoved(it);
    is->removeNetowkredItem(b.rotIndex);
}

using Handler = void (*)(const Build&);

// By record kind. The kinds only a device sends have none: the decoder stops before them.
constexpr std::array<Handler, wire::kUpdateTypeCount> kHandlers = {
    applyBuildNew,       // BuildNew
    applyBuildRem,       // BuildRem
    applyObjectNew,      // ObjectNew
    applyObjectRem,      // ObjectRem
    applyPurifierStart,  // PurifierStart
    applyCookerStart,    // CookerStart
    applyPurifierDone,   // PurifierDone
    applyCookerDone,     // CookerDone
    applyPalmStart,      // PalmStart
    applyPalmReady,      // PalmReady
    applyPalmKilled,     // PalmKilled
    applyFoodTaken,      // FoodTakenFromCooker
    applyWaterTaken,     // WaterTakenFromPuri
    applySeedAdded,      // SeedAdded
    applyPlantsTaken,    // PlantsTakenFromSeedBox
    applySkip,           // SpecialSkipMarker
    nullptr,             // TryToAddItems
    nullptr,             // TryToTakeItems
    applyInventory,      // GiveItem
    applyChestState,     // ChestState
    applyInventory,      // TakeItem
    applyItemSpawn,      // ItemSpawn
    applyItemTaken,      // ItemTaken
    nullptr,             // ItemAttachedToHook
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// A change on the wire

wire::UpdateRecord toRecord(const Build& b) {
    // Copies just the fields that the record's kind uses; the others keep their defaults. Build's
    // rotIndex has three meanings, a quarter turn, a count or a spawn id, and the switch sends it
    // to the matching wire field. fromRecord has to mirror this choice for each kind.
    wire::UpdateRecord r;
    r.ut = b.ut;
    const wire::WVec3 pos = toWire(b.pos);
    switch (b.ut) {
        case UT::BuildNew:
        case UT::BuildRem:
            // Grid elements are named by whole cells, narrowed to 16 bits, and carry no free
            // position.
            r.buildType = static_cast<uint8_t>(b.type);
            r.x = static_cast<int16_t>(b.x);
            r.y = static_cast<int16_t>(b.y);
            r.z = static_cast<int16_t>(b.z);
            r.rotIndex = static_cast<uint8_t>(b.rotIndex);
            break;
        case UT::ObjectNew:
            r.itemType = static_cast<uint8_t>(b.iType);
            r.pos = pos;
            // The wire order is x, y, z, w, while the Quat constructor in fromRecord takes w
            // first; mixing them up would turn each placed object.
            r.rot = {b.rot.x, b.rot.y, b.rot.z, b.rot.w};
            break;
        case UT::ObjectRem:
        case UT::CookerStart:
        case UT::CookerDone:
            r.itemType = static_cast<uint8_t>(b.iType);
            r.pos = pos;
            break;
        case UT::PlantsTakenFromSeedBox:
            r.flags = b.flags;
            r.pos = pos;
            break;
        case UT::TryToAddItems:
        case UT::TryToTakeItems:
        case UT::GiveItem:
        case UT::TakeItem:
            r.itemType = static_cast<uint8_t>(b.iType);
            r.count = b.rotIndex;
            r.pos = pos;
            break;
        case UT::ChestState:
            r.pos = pos;
            for (const InventorySlot& s : b.slots)
                r.chest.push_back({static_cast<uint8_t>(s.type), static_cast<uint16_t>(s.count)});
            break;
        case UT::ItemSpawn:
        case UT::ItemTaken:
        case UT::ItemAttachedToHook:
            r.spawnId = b.rotIndex;
            r.pos = pos;
            break;
        default:
            // The remaining kinds say what happened by their type alone and need just the place.
            r.pos = pos;
            break;
    }
    return r;
}

// Copies the plain fields for any kind, since unused ones hold defaults. The sequence number is
// not set: it is not part of a record, and processDatagram works it out from the record's position
// in the datagram.
Build fromRecord(const wire::UpdateRecord& r) {
    Build b;
    b.ut = r.ut;
    b.type = static_cast<BuildableType>(r.buildType);
    b.iType = static_cast<ItemType>(r.itemType);
    b.pos = toVec(r.pos);
    b.rot = Quat(r.rot.w, r.rot.x, r.rot.y, r.rot.z);
    b.flags = r.flags;
    b.x = r.x;
    b.y = r.y;
    b.z = r.z;
    // Folds three wire fields back into rotIndex: a GiveItem with count 7 gives 7, an ItemSpawn
    // with spawnId 84000 gives 84000. A new kind with a count or an id needs a case here as well
    // as in toRecord.
    switch (r.ut) {
        case UT::TryToAddItems:
        case UT::TryToTakeItems:
        case UT::GiveItem:
        case UT::TakeItem:
            b.rotIndex = r.count;
            break;
        case UT::ItemSpawn:
        case UT::ItemTaken:
        case UT::ItemAttachedToHook:
            b.rotIndex = r.spawnId;
            break;
        default:
            b.rotIndex = r.rotIndex;
            break;
    }
    for (const wire::ChestSlot& s : r.chest)
        b.slots.push_back({static_cast<ItemType>(s.type), s.count});
    return b;
}

// ---------------------------------------------------------------------------------------------

UDPGameConnection::UDPGameConnection(std::string ip, int port_, GameObject* avatarTemplate)
    : IP(std::move(ip)), port(port_) {
    ps.pfb_netPlayer.reset(avatarTemplate);
}

// The socket closes with its object; the avatars are the scene's and go with shutdownGame.
UDPGameConnection::~UDPGameConnection() = default;

void UDPGameConnection::setupUDPClient() {
    // A failure is logged and the game goes on; sendPacket and receivePackets both check isOpen()
    // before they use the socket.
    if (!client_.open(IP, port)) debugLog().debug("UDP: cannot open the game socket: " + client_.error());
}

void UDPGameConnection::shutdownGame() {
    // The goodbye has to leave before the socket closes. It is sent once and not confirmed, so it
    // may be lost on the way.
    if (client_.isOpen()) {
        const std::vector<uint8_t> bye = wire::encodeGoodbye();
        client_.send(bye);
        client_.close();
    }
    // Outside the socket check, so the avatars go even if the socket did not open.
    ps.freeAllNetPlayers();
}

bool UDPGameConnection::applyingRemote() {
    return gApplyingRemote;
}

void UDPGameConnection::scheduleNextUpdate(Build b) {
    // Numbers are handed out one by one in queue order, which keeps unsentUpdates sorted and
    // without gaps at the back. buildDatagram depends on that, as it sends just the first number
    // of a run.
    b.buildSequence = oseq++;
    unsentUpdates.push_back(std::move(b));
}

// ---------------------------------------------------------------------------------------------
// Sending

wire::PlayerPose UDPGameConnection::localPose() const {
    wire::PlayerPose p;
    if (const PlayerMovement* m = PlayerMovement::Singleton) p.pos = toWire(m->transform()->position());
    const PlayerSystem* pls = PlayerSystem::Singleton;
    // Without a player system the active item is None. The Hook and Placeable branches below use
    // pls unchecked and rely on None mapping to no tool block.
    const ItemType active = pls ? pls->activeItem : ItemType::None;
    p.activeItem = static_cast<uint8_t>(active);
    switch (wire::toolBlockFor(p.activeItem)) {
        case wire::ToolBlock::Hook: {
            // Until it is thrown the hook is the one in the hand, not the thrown copy left
            // wherever it last came back from (or nowhere yet).
            const GameObject* inHand = pls->cam_hook.get();
            if (pls->hookState == HookState::InHand && inHand) {
                p.toolPos = toWire(inHand->transform().position());
                p.hookYaw = inHand->transform().eulerAngles().y;
            } else {
                p.toolPos = toWire(pls->getHookPosition());
                p.hookYaw = pls->getHookYaw();
            }
            break;
        }
        case wire::ToolBlock::Hammer:
            if (const BuildSystem* bs = BuildSystem::Singleton) {
                p.buildType = static_cast<uint8_t>(bs->getActiveBuildableType());
                p.gridX = bs->lX;
                p.gridY = bs->lY;
                p.gridZ = bs->lZ;
                p.rotIndex = static_cast<uint8_t>(bs->chosenRotIndex);
            }
            break;
        case wire::ToolBlock::Placeable:
            p.toolPos = toWire(pls->getCreatingObjectPos());
            p.euler = toWire(pls->getCreatingObjectEuler());
            break;
        case wire::ToolBlock::None:
            break;
    }
    return p;
}

std::vector<uint8_t> UDPGameConnection::buildDatagram() const {
    // Const on purpose: building a datagram takes nothing out of the queue. Records leave it when
    // processDatagram sees the ack.
    wire::DeviceDatagram d;
    d.pose = localPose();
    d.ack = svSeq;
    // The pose part varies in length with the tool in hand, so the room left for records does too.
    size_t size = wire::kDeviceDatagramFixedSize + wire::toolBlockSize(wire::toolBlockFor(d.pose.activeItem));
    // The records sent are always the oldest ones, so the first sequence names them all.
    d.firstSeq = unsentUpdates.empty() ? oseq : unsentUpdates.front().buildSequence;
    for (const Build& b : unsentUpdates) {
        wire::UpdateRecord r = toRecord(b);
        const size_t s = wire::recordSize(r);
        // Stops at the first record that does not fit instead of trying a smaller one further on.
        // With 12, 13 and 14 waiting, leaving out 13 would make the receiver count 14 as 13.
        if (size + s > wire::kMaxDatagramSize) break;
        size += s;
        d.records.push_back(std::move(r));
    }
    return wire::encodeDeviceDatagram(d);
}

void UDPGameConnection::sendPacket(float dt) {
    timeUntilNextPacket -= dt;
    if (timeUntilNextPacket > 0.f) return;
    const std::vector<uint8_t> bytes = buildDatagram();
    // A failed send needs no retry: its records are still queued and go out again with the next
    // datagram.
    if (client_.isOpen() && !client_.send(bytes)) debugLog().debug("UDP: send failed: " + client_.error());
    // Set afresh rather than added to, so a long frame is followed by one datagram and not by a
    // burst that catches up.
    timeUntilNextPacket = packetDelay;
}

// ---------------------------------------------------------------------------------------------
// Receiving

void UDPGameConnection::receivePackets(float dt) {
    // Whole milliseconds are added: a frame of 0.0166 s counts as 16. The dropped fractions add up
    // to a lag that the clock correction in processDatagram takes out.
    realTime = static_cast<int32_t>(static_cast<int64_t>(realTime) + static_cast<int64_t>(dt * 1000.f));
    quiet_ += dt;
    if (client_.isOpen()) {
        // Allocated at the first receive and kept for the later ones.
        if (recvBuf_.size() != kReceiveBufferSize) recvBuf_.assign(kReceiveBufferSize, 0);
        // At most one datagram is taken per call, so how often this is called limits how fast
        // waiting ones are worked off.
        if (const std::optional<size_t> n = client_.receive(recvBuf_)) {
            // Reset before decoding: a datagram with faults also shows that something still
            // arrives.
            quiet_ = 0.f;
            processDatagram(std::span<const uint8_t>(recvBuf_.data(), *n));
        }
    }
    // Runs without a new datagram or an open socket too, because the debris follows realTime,
    // which moves on each call.
    moveFloatingItemsByClock();
}

void UDPGameConnection::packetError(const std::string& message, size_t at, size_t size) {
    debugLog().debug("UDP Game packet exception: " + message +
                     "\nUDPGameConnection::processDatagram\nat byte " + std::to_string(at) + " of " +
                     std::to_string(size) + "\n" + message + " (at byte " + std::to_string(at) + " of a " +
                     std::to_string(size) + "-byte datagram)");
}

void UDPGameConnection::processDatagram(std::span<const uint8_t> bytes) {
    Log& log = debugLog();
    trace("UDP: Received " + std::to_string(bytes.size()) + " bytes");
    // Read once, by the wire's own decoder: whatever came whole before a fault is applied.
    const wire::RelayRead read = wire::readRelayDatagram(bytes);
    // The flags head, ack, mask, base, count and records tell how far the decoder came. Each is
    // tested before its part is used, so a datagram cut short still delivers the parts ahead of
    // the cut.
    const wire::RelayDatagram& g = read.value;
    auto failed = [&] { packetError(read.error, read.errorAt, bytes.size()); };

    if (!read.head) return failed();
    playerIndex = g.slot;
    // UDP may deliver datagrams out of order, so an older time is possible; it is traced and then
    // taken like any other.
    if (g.serverTime < svTime) trace("UDP - time went backwards!");
    svTime = g.serverTime;

    // Widened to 64 bits so that the subtraction cannot overflow. Positive means the local
    // estimate runs ahead of the server.
    const int64_t d = static_cast<int64_t>(realTime) - static_cast<int64_t>(svTime);
    if (std::llabs(d) > kHardResetMs) {
        realTime = svTime;
        trace("HARD TIME RESET - DIFF  " + std::to_string(d));
    } else {
        // One step per datagram: 120 ms ahead goes to 100, 80, 60 and 40 if nothing else changes,
        // and then rests, being within the 50 ms bound.
        if (std::llabs(d) > kSoftResetMs) realTime += d < 0 ? kSoftStepMs : -kSoftStepMs;
        trace("NO TIME RESET - DIFF  " + std::to_string(d));
    }
    trace("UDP[" + std::to_string(svTime) + "] : header len " + std::to_string(g.length) + " real len " +
          std::to_string(bytes.size()));

    if (!read.ack) return failed();
    // The ack covers everything up to its number: with 5, 6 and 7 waiting, an ack of 6 leaves just
    // 7.
    std::erase_if(unsentUpdates, [&](const Build& b) { return b.buildSequence <= g.ack; });

    if (!read.mask) return failed();
    for (int i = 0; i < wire::kMaxSlots; ++i) {
        // Asked for even when the slot is empty, so that the avatars are made in slot order and
        // stay at their index.
        NetPlayer* np = ps.registerPlayer(i);
        // Decoding broke off at this slot. The slots before it have been updated, but the base id
        // and the records are not looked at.
        if (i >= read.slotsRead) return failed();
        // Bit i stands for slot i: a mask of 5 means that slots 0 and 2 are taken and the rest are
        // put away.
        if (!(g.mask & (1u << i))) {
            if (np) np->deactivatePlayer();
            continue;
        }
        const wire::PlayerPose& p = g.poses[static_cast<size_t>(i)];
        trace("UDP player pos " + vecText(toVec(p.pos)));
        // Skipping a slot without an avatar shifts nothing, since the poses were decoded
        // beforehand.
        if (!np) continue;
        np->gameObject()->setActive(true);
        // A value outside the world leaves the avatar's target as it was.
        if (inWorld(p.pos)) np->ts.pos = toVec(p.pos);
        np->activeItem = static_cast<ItemType>(p.activeItem);
        switch (wire::toolBlockFor(p.activeItem)) {
            case wire::ToolBlock::Hook:
                if (inWorld(p.toolPos)) np->ts.hp = toVec(p.toolPos);
                // Checked apart from the position, so one bad value does not hold back the other.
                // hYaw and hQuat describe the same angle and have to change together.
                if (std::isfinite(p.hookYaw)) {
                    np->hYaw = p.hookYaw;
                    np->hQuat = math::euler(0.f, p.hookYaw, 0.f);
                }
                trace("Player is hooking  at " + vecText(toVec(p.toolPos)));
                break;
            case wire::ToolBlock::Hammer:
                np->activeBuildable = static_cast<BuildableType>(p.buildType);
                np->bX = p.gridX;
                np->bY = p.gridY;
                np->bZ = p.gridZ;
                np->rotIndex = p.rotIndex;
                trace("Player is building " + std::string(buildableTypeName(np->activeBuildable)) + " " +
                      std::to_string(p.gridX) + " " + std::to_string(p.gridY) + " " +
                      std::to_string(p.gridZ));
                break;
            case wire::ToolBlock::Placeable:
                if (inWorld(p.toolPos)) np->pos = toVec(p.toolPos);
                if (inWorld(p.euler)) {
                    np->euler = toVec(p.euler);
                    np->rot = math::euler(np->euler);
                }
                break;
            case wire::ToolBlock::None:
                break;
        }
        // Smoothing from the last pose makes no sense for an avatar not seen yet, after time ran
        // backwards, or after a gap of more than 5000 ms; exactly 5000 still counts as continuous.
        // The test has to come before lastTime is overwritten.
        if (np->lastTime == 0 || svTime < np->lastTime ||
            static_cast<int64_t>(svTime) - static_cast<int64_t>(np->lastTime) > 5000)
            np->resetPlayerLerps();
        np->lastTime = svTime;
    }

    if (!read.base) return failed();
    trace("UDP stats: active players " + std::to_string(std::popcount(g.mask)) + " base Udpate ID " +
          std::to_string(g.baseUpdateId));
    // Moves forward only. With svSeq at 10, a base of 40 makes the loop below pass over records up
    // to 40, and 41 is the first one applied.
    if (g.baseUpdateId > svSeq) {
        log.debug("BASE UPDATE ID CHANGED!!!");
        svSeq = g.baseUpdateId;
    }

    if (!read.count) return failed();
    for (size_t j = 0; j < g.records.size(); ++j) {
        // Sequences follow from position: with firstSeq 8 and svSeq 9, the first two records are
        // repeats and the third, number 10, is applied.
        const int64_t seq = static_cast<int64_t>(g.firstSeq) + static_cast<int64_t>(j);
        if (seq <= svSeq) continue;
        // Advanced before the handler runs, so a record the handler refuses counts as received
        // too; it is acknowledged and not tried again.
        svSeq = static_cast<int32_t>(seq);
        applyRecord(fromRecord(g.records[j]));
    }
    if (read.records) return;
    // A record of a kind this side never receives has no known size: whatever follows it cannot
    // be found, so the rest of the datagram waits for the relay to send it again.
    if (read.unsizedType) {
        log.debug("ERROR - unknown updatetype received " +
                  wire::updateTypeName(static_cast<wire::UpdateType>(*read.unsizedType)) + " !");
        return;
    }
    failed();
}

void UDPGameConnection::applyRecord(const Build& b) {
    const auto t = static_cast<size_t>(b.ut);
    // The table is indexed by the raw kind, so the bound is checked first. A kind with a null
    // entry is dropped without a log line.
    if (t >= kHandlers.size() || !kHandlers[t]) return;
    // Whatever gameplay reports while the change is applied is that change coming in, never one
    // of this player's going out.
    const bool outer = gApplyingRemote;
    gApplyingRemote = true;
    kHandlers[t](b);
    // Puts back the earlier value instead of false, so a nested call does not lower the flag while
    // the outer record is still being applied.
    gApplyingRemote = outer;
}

void UDPGameConnection::moveFloatingItemsByClock() {
    ItemSystem* sys = ItemSystem::Singleton;
    if (!sys) return;
    const float len = glm::length(sys->waterDirection);
    // Written as a negation so that a NaN length is turned away as well as a zero one; dividing by
    // either would spoil the position of each item.
    if (!(len > 1e-6f)) return;
    const Vec3 axis = sys->waterDirection / len;
    for (Item* it : sys->floatingItems()) {
        // An item on a hook or in a net no longer drifts; moving it by the clock would pull it
        // away from what holds it.
        if (it->isOnHook() || it->isInNet()) continue;
        Transform& t = *it->transform();
        const Vec3 p = t.position();
        // Computed in double because a float cannot hold each whole millisecond beyond 16777216,
        // about 4.7 hours, and the debris would then move in jumps.
        const double age = static_cast<double>(realTime) - static_cast<double>(it->spawnTime);
        // An item with startZ 20 and an age of 30000 ms belongs at 20 + 30000 * 0.0001 = 23 along
        // the axis. Working from the start and not from the last frame keeps errors from adding
        // up, and devices whose clocks agree get the same place.
        const auto along = static_cast<float>(static_cast<double>(it->startZ) + age * kDriftPerMs);
        // Corrects just the part along the drift: with axis (0, 0, 1), an item at (4, 0.2, 22.9)
        // that belongs at 23 moves to (4, 0.2, 23). Its sideways place and height stay as they
        // were.
        t.setPosition(p + axis * (along - glm::dot(p, axis)));
    }
}
