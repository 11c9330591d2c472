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

namespace {

const StaticReset kResetClock([] {
    UDPGameConnection::svTime = 0;
    UDPGameConnection::realTime = 0;
});

// Clock correction: beyond this the estimate jumps to the server's time, beyond the smaller
// bound it creeps toward it, so that debris positions stay smooth.
constexpr int64_t kHardResetMs = 300;
constexpr int64_t kSoftResetMs = 50;
constexpr int32_t kSoftStepMs = 20;
// The largest datagram a socket can bring.
constexpr size_t kReceiveBufferSize = 65536;
// A shared game's debris drifts 0.1 unit per second of the shared clock.
constexpr double kDriftPerMs = 1e-4;

constexpr std::array<const char*, wire::kUpdateTypeCount> kUpdateTypeNames = {
    "BuildNew",           "BuildRem",      "ObjectNew",
    "ObjectRem",          "PurifierStart", "CookerStart",
    "PurifierDone",       "CookerDone",    "PalmStart",
    "PalmReady",          "PalmKilled",    "FoodTakenFromCooker",
    "WaterTakenFromPuri", "SeedAdded",     "PlantsTakenFromSeedBox",
    "SpecialSkipMarker",  "TryToAddItems", "TryToTakeItems",
    "GiveItem",           "ChestState",    "TakeItem",
    "ItemSpawn",          "ItemTaken",     "ItemAttachedToHook"};

std::string updateTypeName(uint8_t t) {
    if (t < kUpdateTypeNames.size()) return kUpdateTypeNames[t];
    return std::to_string(t);
}

std::string num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

std::string vecText(const wire::WVec3& v) {
    return num(v.x) + " " + num(v.y) + " " + num(v.z);
}

Vec3 toVec(const wire::WVec3& v) {
    return {v.x, v.y, v.z};
}

wire::WVec3 toWire(const Vec3& v) {
    return {v.x, v.y, v.z};
}

std::string itemName(ItemType t) {
    const std::string_view n = itemTypeName(t);
    return n.empty() ? std::to_string(static_cast<int>(t)) : std::string(n);
}

bool readVec(wire::ByteReader& r, wire::WVec3& v) {
    return r.f32(v.x) && r.f32(v.y) && r.f32(v.z);
}

// One player's pose and tool block as the relay lists it.
bool readPose(wire::ByteReader& r, wire::PlayerPose& p) {
    if (!readVec(r, p.pos) || !r.u8(p.activeItem)) return false;
    switch (wire::toolBlockFor(p.activeItem)) {
        case wire::ToolBlock::Hook:
            return readVec(r, p.toolPos) && r.f32(p.hookYaw);
        case wire::ToolBlock::Hammer:
            return r.u8(p.buildType) && r.i32(p.gridX) && r.i32(p.gridY) && r.i32(p.gridZ) &&
                   r.u8(p.rotIndex);
        case wire::ToolBlock::Placeable:
            return readVec(r, p.toolPos) && readVec(r, p.euler);
        case wire::ToolBlock::None:
            return true;
    }
    return true;
}

// Positions from a peer lie in the world: finite, and no farther out than any raft could reach.
// Anything else (a garbled record) would put objects where physics cannot hold them.
constexpr float kWorldLimit = 1e6f;

bool inWorld(const wire::WVec3& v) {
    auto ok = [](float c) { return std::isfinite(c) && std::fabs(c) <= kWorldLimit; };
    return ok(v.x) && ok(v.y) && ok(v.z);
}

bool carriesPosition(wire::UpdateType t) {
    switch (t) {
        case wire::UpdateType::BuildNew:
        case wire::UpdateType::BuildRem:
        case wire::UpdateType::SpecialSkipMarker:
        case wire::UpdateType::GiveItem:
        case wire::UpdateType::TakeItem:
        case wire::UpdateType::ItemTaken:
            return false;
        default:
            return true;
    }
}

// A remote rotation that is not a rotation (all zero, not finite) stands upright instead.
Quat safeQuat(const wire::WQuat& q) {
    const Quat r(q.w, q.x, q.y, q.z);
    const float len = glm::length(r);
    if (!std::isfinite(len) || len < 1e-6f) return Quat(1, 0, 0, 0);
    return r / len;
}

wire::UpdateRecord toRecord(const Build& b) {
    wire::UpdateRecord r;
    r.ut = b.ut;
    const wire::WVec3 pos = toWire(b.pos);
    switch (b.ut) {
        case wire::UpdateType::BuildNew:
        case wire::UpdateType::BuildRem:
            r.buildType = static_cast<uint8_t>(b.type);
            r.x = static_cast<int16_t>(b.x);
            r.y = static_cast<int16_t>(b.y);
            r.z = static_cast<int16_t>(b.z);
            r.rotIndex = static_cast<uint8_t>(b.rotIndex);
            break;
        case wire::UpdateType::ObjectNew:
            r.itemType = static_cast<uint8_t>(b.iType);
            r.pos = pos;
            r.rot = {b.rot.x, b.rot.y, b.rot.z, b.rot.w};
            break;
        case wire::UpdateType::ObjectRem:
            r.itemType = static_cast<uint8_t>(b.iType);
            r.pos = pos;
            break;
        case wire::UpdateType::CookerStart:
        case wire::UpdateType::CookerDone:
            r.itemType = static_cast<uint8_t>(b.iType);
            r.pos = pos;
            break;
        case wire::UpdateType::PlantsTakenFromSeedBox:
            r.flags = b.flags;
            r.pos = pos;
            break;
        case wire::UpdateType::TryToAddItems:
        case wire::UpdateType::TryToTakeItems:
        case wire::UpdateType::GiveItem:
        case wire::UpdateType::TakeItem:
            r.itemType = static_cast<uint8_t>(b.iType);
            r.count = b.rotIndex;
            r.pos = pos;
            break;
        case wire::UpdateType::ItemSpawn:
        case wire::UpdateType::ItemTaken:
        case wire::UpdateType::ItemAttachedToHook:
            r.spawnId = b.rotIndex;
            r.pos = pos;
            break;
        default:
            r.pos = pos;
            break;
    }
    return r;
}

Vec3 positionOf(const Component& c) {
    return c.transform()->position();
}

// The placed device of kind `kind` standing at `pos` with its component T, logging the miss
// lines of the record when there is none.
template <class T>
T* deviceAt(const wire::WVec3& pos, ItemType kind, const char* notThere, const char* wrongKind) {
    PlayerSystem* ps = PlayerSystem::Singleton;
    GameObject* o = ps ? ps->findObjectWithinRangeOfType(toVec(pos), kind) : nullptr;
    if (!o) {
        debugLog().debug(notThere);
        return nullptr;
    }
    T* c = o->getComponent<T>();
    if (!c) debugLog().debug(wrongKind);
    return c;
}

}  // namespace

UDPGameConnection::UDPGameConnection(std::string ip, int port_, GameObject* avatarTemplate)
    : IP(std::move(ip)), port(port_) {
    ps.pfb_netPlayer.reset(avatarTemplate);
}

// The socket closes with its object; the avatars are the scene's and go with shutdownGame.
UDPGameConnection::~UDPGameConnection() = default;

void UDPGameConnection::setupUDPClient() {
    if (!client_.open(IP, port)) debugLog().debug("UDP: cannot open the game socket: " + client_.error());
}

void UDPGameConnection::shutdownGame() {
    if (client_.isOpen()) {
        const std::vector<uint8_t> bye = wire::encodeGoodbye();
        client_.send(bye);
        client_.close();
    }
    ps.freeAllNetPlayers();
}

// ---------------------------------------------------------------------------------------------
// Local changes

void UDPGameConnection::scheduleNextUpdate(Build b) {
    b.buildSequence = oseq++;
    unsentUpdates.push_back(b);
}

void UDPGameConnection::onLocalPlayerBuild(BuildableType type, int32_t x, int32_t y, int32_t z,
                                           int32_t rotIndex) {
    Build b;
    b.ut = wire::UpdateType::BuildNew;
    b.type = type;
    b.x = x;
    b.y = y;
    b.z = z;
    b.rotIndex = rotIndex;
    scheduleNextUpdate(b);
}

void UDPGameConnection::onLocalPlayerDestroyedBuildable(const Buildable& e) {
    Build b;
    b.ut = wire::UpdateType::BuildRem;
    b.type = e.type;
    b.x = e.gridX;
    b.y = e.gridY;
    b.z = e.gridZ;
    b.rotIndex = e.rotIndex;
    scheduleNextUpdate(b);
}

void UDPGameConnection::onLocalPlayerPlacedItem(ItemType t, const Vec3& pos, const Quat& rot) {
    Build b;
    b.ut = wire::UpdateType::ObjectNew;
    b.iType = t;
    b.pos = pos;
    b.rot = rot;
    scheduleNextUpdate(b);
}

void UDPGameConnection::onLocalPlayerDestroyedObject(ItemType t, const Vec3& pos) {
    Build b;
    b.ut = wire::UpdateType::ObjectRem;
    b.iType = t;
    b.pos = pos;
    scheduleNextUpdate(b);
}

namespace {
Build atDevice(wire::UpdateType ut, const Component& c) {
    Build b;
    b.ut = ut;
    b.pos = positionOf(c);
    return b;
}
}  // namespace

void UDPGameConnection::onLocalPlayerStartedPurifier(WaterPurifier& p) {
    scheduleNextUpdate(atDevice(wire::UpdateType::PurifierStart, p));
}

void UDPGameConnection::onWaterTakenFromPuri(WaterPurifier& p) {
    scheduleNextUpdate(atDevice(wire::UpdateType::WaterTakenFromPuri, p));
}

void UDPGameConnection::onLocalPlayerStartedCooker(Cooker& c, ItemType food) {
    Build b = atDevice(wire::UpdateType::CookerStart, c);
    b.iType = food;
    scheduleNextUpdate(b);
}

void UDPGameConnection::onFoodTakenFromCooker(Cooker& c) {
    scheduleNextUpdate(atDevice(wire::UpdateType::FoodTakenFromCooker, c));
}

void UDPGameConnection::onLocalPlayerAddedSeed(SeedBox& s) {
    scheduleNextUpdate(atDevice(wire::UpdateType::SeedAdded, s));
}

void UDPGameConnection::onLocalPlayerTakenPlantsFromSeedBox(SeedBox& s, bool slot0, bool slot1, bool slot2) {
    Build b = atDevice(wire::UpdateType::PlantsTakenFromSeedBox, s);
    b.flags = static_cast<uint8_t>((slot0 ? 1 : 0) | (slot1 ? 2 : 0) | (slot2 ? 4 : 0));
    scheduleNextUpdate(b);
}

void UDPGameConnection::onLocalPlayerPlantedPalm(PalmBox& p) {
    scheduleNextUpdate(atDevice(wire::UpdateType::PalmStart, p));
}

void UDPGameConnection::onLocalPlayerDestroyedTree(PalmBox& p) {
    scheduleNextUpdate(atDevice(wire::UpdateType::PalmKilled, p));
}

void UDPGameConnection::onLocalPlayerTryAddItemToChest(Chest& c, ItemType t, int count) {
    Build b = atDevice(wire::UpdateType::TryToAddItems, c);
    b.iType = t;
    b.rotIndex = count;
    scheduleNextUpdate(b);
}

void UDPGameConnection::onLocalPlayerTryTakeItemFromChest(Chest& c, ItemType t, int count) {
    Build b = atDevice(wire::UpdateType::TryToTakeItems, c);
    b.iType = t;
    b.rotIndex = count;
    scheduleNextUpdate(b);
}

void UDPGameConnection::onLocalPlayerPickedUpItem(Item& it) {
    Build b;
    b.ut = wire::UpdateType::ItemTaken;
    b.rotIndex = it.spawnTime;
    scheduleNextUpdate(b);
}

void UDPGameConnection::onItemAttachedToHook(HookLogic& /*h*/, Item& it) {
    Build b;
    b.ut = wire::UpdateType::ItemAttachedToHook;
    b.rotIndex = it.spawnTime;
    scheduleNextUpdate(b);
}

// ---------------------------------------------------------------------------------------------
// Sending

wire::PlayerPose UDPGameConnection::localPose() const {
    wire::PlayerPose p;
    if (const PlayerMovement* m = PlayerMovement::Singleton) p.pos = toWire(m->transform()->position());
    const PlayerSystem* pls = PlayerSystem::Singleton;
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
    wire::DeviceDatagram d;
    d.pose = localPose();
    d.ack = svSeq;
    size_t size = wire::kDeviceDatagramFixedSize + wire::toolBlockSize(wire::toolBlockFor(d.pose.activeItem));
    // The records sent are always the oldest ones, so the first sequence names them all.
    d.firstSeq = unsentUpdates.empty() ? oseq : unsentUpdates.front().buildSequence;
    for (const Build& b : unsentUpdates) {
        wire::UpdateRecord r = toRecord(b);
        const size_t s = wire::recordSize(r);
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
    if (client_.isOpen() && !client_.send(bytes)) debugLog().debug("UDP: send failed: " + client_.error());
    timeUntilNextPacket = packetDelay;
}

// ---------------------------------------------------------------------------------------------
// Receiving

void UDPGameConnection::receivePackets(float dt) {
    realTime = static_cast<int32_t>(static_cast<int64_t>(realTime) + static_cast<int64_t>(dt * 1000.f));
    if (client_.isOpen()) {
        if (recvBuf_.size() != kReceiveBufferSize) recvBuf_.assign(kReceiveBufferSize, 0);
        if (const std::optional<size_t> n = client_.receive(recvBuf_))
            processDatagram(std::span<const uint8_t>(recvBuf_.data(), *n));
    }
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
    log.trace("UDP: Received " + std::to_string(bytes.size()) + " bytes");
    wire::ByteReader rd(bytes);
    auto failed = [&] {
        packetError(rd.error().empty() ? std::string("message ends early") : rd.error(), rd.pos(),
                    bytes.size());
    };

    int32_t word = 0, headerLen = 0, serverTime = 0;
    uint8_t slot = 0;
    if (!rd.i32(word) || !rd.i32(headerLen) || !rd.i32(serverTime) || !rd.u8(slot)) return failed();
    playerIndex = slot;
    if (serverTime < svTime) log.debug("UDP - time went backwards!");
    svTime = serverTime;

    const int64_t d = static_cast<int64_t>(realTime) - static_cast<int64_t>(svTime);
    if (std::llabs(d) > kHardResetMs) {
        realTime = svTime;
        log.debug("HARD TIME RESET - DIFF  " + std::to_string(d));
    } else {
        if (std::llabs(d) > kSoftResetMs) realTime += d < 0 ? kSoftStepMs : -kSoftStepMs;
        log.trace("NO TIME RESET - DIFF  " + std::to_string(d));
    }
    log.trace("UDP[" + std::to_string(svTime) + "] : header len " + std::to_string(headerLen) + " real len " +
              std::to_string(bytes.size()));

    int32_t ack = 0;
    if (!rd.i32(ack)) return failed();
    std::erase_if(unsentUpdates, [ack](const Build& b) { return b.buildSequence <= ack; });

    uint8_t mask = 0;
    if (!rd.u8(mask)) return failed();
    for (int i = 0; i < wire::kMaxSlots; ++i) {
        NetPlayer* np = ps.registerPlayer(i);
        if (!(mask & (1u << i))) {
            if (np) np->deactivatePlayer();
            continue;
        }
        wire::PlayerPose p;
        if (!readPose(rd, p)) return failed();
        log.trace("UDP player pos " + vecText(p.pos));
        if (!np) continue;
        np->gameObject()->setActive(true);
        // A value outside the world leaves the avatar's target as it was.
        if (inWorld(p.pos)) np->ts.pos = toVec(p.pos);
        np->activeItem = static_cast<ItemType>(p.activeItem);
        switch (wire::toolBlockFor(p.activeItem)) {
            case wire::ToolBlock::Hook:
                if (inWorld(p.toolPos)) np->ts.hp = toVec(p.toolPos);
                if (std::isfinite(p.hookYaw)) {
                    np->hYaw = p.hookYaw;
                    np->hQuat = math::euler(0.f, p.hookYaw, 0.f);
                }
                log.trace("Player is hooking  at " + vecText(p.toolPos));
                break;
            case wire::ToolBlock::Hammer:
                np->activeBuildable = static_cast<BuildableType>(p.buildType);
                np->bX = p.gridX;
                np->bY = p.gridY;
                np->bZ = p.gridZ;
                np->rotIndex = p.rotIndex;
                log.trace("Player is building " + std::string(buildableTypeName(np->activeBuildable)) + " " +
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
        if (np->lastTime == 0 || svTime < np->lastTime ||
            static_cast<int64_t>(svTime) - static_cast<int64_t>(np->lastTime) > 5000)
            np->resetPlayerLerps();
        np->lastTime = svTime;
    }

    int32_t base = 0;
    if (!rd.i32(base)) return failed();
    log.trace("UDP stats: active players " + std::to_string(std::popcount(mask)) + " base Udpate ID " +
              std::to_string(base));
    if (base > svSeq) {
        log.debug("BASE UPDATE ID CHANGED!!!");
        svSeq = base;
    }

    uint8_t n = 0;
    if (!rd.u8(n)) return failed();
    if (n == 0) return;
    int32_t first = 0;
    if (!rd.i32(first)) return failed();
    for (int j = 0; j < n; ++j) {
        // A record of a kind this side never receives has no known size: whatever follows it
        // cannot be found, so the rest of the datagram waits for the relay to send it again.
        if (rd.remaining() > 0) {
            const uint8_t t = rd.rest()[0];
            if (!wire::recordAllowed(static_cast<wire::UpdateType>(t), wire::Direction::ToDevice)) {
                log.debug("ERROR - unknown updatetype received " + updateTypeName(t) + " !");
                return;
            }
        }
        wire::UpdateRecord r;
        if (!wire::readRecord(rd, r, wire::Direction::ToDevice)) return failed();
        const int64_t seq = static_cast<int64_t>(first) + j;
        if (seq <= svSeq) continue;
        svSeq = static_cast<int32_t>(seq);
        applyRecord(r);
    }
}

void UDPGameConnection::applyRecord(const wire::UpdateRecord& r) {
    Log& log = debugLog();
    using UT = wire::UpdateType;
    if (carriesPosition(r.ut) && !inWorld(r.pos)) {
        log.debug("UDP: ignored " + updateTypeName(static_cast<uint8_t>(r.ut)) + " at " + vecText(r.pos) +
                  ", outside the world");
        return;
    }
    switch (r.ut) {
        case UT::BuildNew:
            if (BuildSystem* bs = BuildSystem::Singleton)
                bs->spawnOnGrid(static_cast<BuildableType>(r.buildType), r.x, r.y, r.z, r.rotIndex, false);
            break;
        case UT::BuildRem:
            if (BuildSystem* bs = BuildSystem::Singleton)
                bs->deleteOnGrid(static_cast<BuildableType>(r.buildType), r.x, r.y, r.z, r.rotIndex);
            break;
        case UT::ObjectNew: {
            log.debug("Received oject spawn");
            const auto t = static_cast<ItemType>(r.itemType);
            PlayerSystem* pls = PlayerSystem::Singleton;
            if (pls && pls->findObjectWithinRangeOfType(toVec(r.pos), t)) {
                log.debug("Duplicated ObjectNew security: skipping " + itemName(t));
                break;
            }
            GameObject* go = ItemSystem::Singleton ? ItemSystem::Singleton->createItemOfType(t) : nullptr;
            if (!go) {
                log.debug("UDPGAmeConn: Recive: failed to create " + itemName(t));
                break;
            }
            go->transform().setPositionAndRotation(toVec(r.pos), safeQuat(r.rot));
            go->setActive(true);
            break;
        }
        case UT::ObjectRem:
            if (PlayerSystem* pls = PlayerSystem::Singleton)
                pls->destroyObjectOfTypeAt(static_cast<ItemType>(r.itemType), r.pos.x, r.pos.y, r.pos.z);
            break;
        case UT::PurifierStart:
            log.debug("Purifier start received");
            if (auto* p = deviceAt<WaterPurifier>(r.pos, ItemType::WaterPurifier,
                                                  "NETSTartPurifier: Somehow purifier was not in the place",
                                                  "NETSTartPurifier: Somehow object is not ap urifier"))
                p->startPurifier(false);
            break;
        case UT::PurifierDone:
            log.debug("Purifier done received");
            if (auto* p = deviceAt<WaterPurifier>(r.pos, ItemType::WaterPurifier,
                                                  "NETSTartDone: Somehow purifier was not in the place",
                                                  "NETSTartDone: Somehow object is not ap urifier"))
                p->setState(WaterPurifierState::Ready);
            break;
        case UT::WaterTakenFromPuri:
            log.debug("Water taken received");
            if (auto* p = deviceAt<WaterPurifier>(r.pos, ItemType::WaterPurifier,
                                                  "NETtakenPuri: Somehow puri was not in the place",
                                                  "NETtakenPuri: Somehow object is not a puri"))
                p->onWaterTaken();
            break;
        case UT::CookerStart:
            log.debug("Cooker start received");
            if (auto* c = deviceAt<Cooker>(r.pos, ItemType::Cooker,
                                           "NETSTartCooker: Somehow Cooker was not in the place",
                                           "NETSTartCooker: Somehow object is not a cooker"))
                c->startCooking(static_cast<ItemType>(r.itemType), false);
            break;
        case UT::CookerDone:
            log.debug("Cooker done received");
            if (auto* c = deviceAt<Cooker>(r.pos, ItemType::Cooker,
                                           "NETDoneCooker: Somehow Cooker was not in the place",
                                           "NETDoneCooker: Somehow object is not a cooker")) {
                c->setCookingType(static_cast<ItemType>(r.itemType));
                c->handleCookingFinished();
            }
            break;
        case UT::FoodTakenFromCooker:
            log.debug("Cooker taken received");
            if (auto* c = deviceAt<Cooker>(r.pos, ItemType::Cooker,
                                           "NETtakenCooker: Somehow Cooker was not in the place",
                                           "NETtakenCooker: Somehow object is not a cooker"))
                c->onFoodTakenFromCooker();
            break;
        case UT::PalmStart:
            log.debug("Palm start received");
            if (auto* p = deviceAt<PalmBox>(r.pos, ItemType::PalmBox,
                                            "NETSTartPalm: Somehow palmbox was not in the place",
                                            "NETSTartPalm: Somehow object is not a palm"))
                p->startGrowing(false);
            break;
        case UT::PalmReady:
            log.debug("Palm done received");
            if (auto* p = deviceAt<PalmBox>(r.pos, ItemType::PalmBox,
                                            "NETSTartDone: Somehow Palm was not in the place",
                                            "NETSTartDone: Somehow object is not a palm"))
                p->setNetworkedPalmReady();
            break;
        case UT::PalmKilled:
            log.debug("Palm killed received");
            if (auto* p = deviceAt<PalmBox>(r.pos, ItemType::PalmBox,
                                            "NETSTartDone: Somehow Palm was not in the place",
                                            "NETSTartDone: Somehow object is not a palm"))
                p->setNetworkedPalmKilled();
            break;
        case UT::SeedAdded:
            log.debug("Seed added received");
            if (auto* s = deviceAt<SeedBox>(r.pos, ItemType::SeedPot,
                                            "NETSeedAdded: Somehow sb was not in the place",
                                            "NETSeedAdded: Somehow object is not a sb"))
                s->addSeed(ItemType::Potato, false);
            break;
        case UT::PlantsTakenFromSeedBox:
            log.debug("plants taken received");
            if (auto* s = deviceAt<SeedBox>(r.pos, ItemType::SeedPot,
                                            "NETPlantsTaken: Somehow sb was not in the place",
                                            "NETPlantsTaken: Somehow object is not a sb"))
                s->takePlants((r.flags & 1) != 0, (r.flags & 2) != 0, (r.flags & 4) != 0);
            break;
        case UT::SpecialSkipMarker:
            break;
        case UT::GiveItem:
        case UT::TakeItem: {
            // Only real kinds and counts reach the inventory: a stray record must not plant a kind
            // the game does not know or a negative stack.
            const auto t = static_cast<ItemType>(r.itemType);
            if (t == ItemType::None || itemTypeName(t).empty() || t == ItemType::TotalItemsCount ||
                r.count <= 0) {
                log.debug("UDP: ignored " + updateTypeName(static_cast<uint8_t>(r.ut)) + " of " +
                          itemName(t) + " x " + std::to_string(r.count));
                break;
            }
            if (InventorySystem* inv = InventorySystem::Singleton) {
                if (r.ut == UT::GiveItem)
                    inv->addItem(t, r.count, false);
                else
                    inv->takeFunds(t, r.count);
            }
            ports::screens().refreshChestWindow();
            break;
        }
        case UT::ChestState: {
            log.debug("chest state received");
            if (auto* c = deviceAt<Chest>(r.pos, ItemType::Chest,
                                          "NETStateChest: Somehow chest was not in the place",
                                          "NETStateChest: Somehow object is not a chest")) {
                std::vector<uint8_t> tmpB;
                std::vector<int32_t> tmpI;
                tmpB.reserve(r.chest.size());
                tmpI.reserve(r.chest.size());
                for (const wire::ChestSlot& s : r.chest) {
                    tmpB.push_back(s.type);
                    tmpI.push_back(s.count);
                }
                c->setChestState(tmpB, tmpI, static_cast<int>(r.chest.size()));
            }
            break;
        }
        case UT::ItemSpawn:
            if (ItemSystem* is = ItemSystem::Singleton)
                is->netSpawnItem(r.pos.x, r.pos.y, r.pos.z, r.spawnId);
            break;
        case UT::ItemTaken:
            if (ItemSystem* is = ItemSystem::Singleton) {
                // A hook holding it lets go before it goes.
                if (PlayerSystem* pls = PlayerSystem::Singleton)
                    for (Item* it : is->floatingItems())
                        if (it->spawnTime == r.spawnId) pls->onItemRemoved(it);
                is->removeNetowkredItem(r.spawnId);
            }
            break;
        case UT::TryToAddItems:
        case UT::TryToTakeItems:
        case UT::ItemAttachedToHook:
            // Never received: refused before they get here.
            break;
    }
}

void UDPGameConnection::moveFloatingItemsByClock() {
    ItemSystem* sys = ItemSystem::Singleton;
    if (!sys) return;
    const float len = glm::length(sys->waterDirection);
    if (!(len > 1e-6f)) return;
    const Vec3 axis = sys->waterDirection / len;
    for (Item* it : sys->floatingItems()) {
        if (it->isOnHook() || it->isInNet()) continue;
        Transform& t = *it->transform();
        const Vec3 p = t.position();
        const double age = static_cast<double>(realTime) - static_cast<double>(it->spawnTime);
        const auto along = static_cast<float>(static_cast<double>(it->startZ) + age * kDriftPerMs);
        t.setPosition(p + axis * (along - glm::dot(p, axis)));
    }
}
