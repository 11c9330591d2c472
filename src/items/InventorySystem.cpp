/*
 * Keeps the player's items as one slot per kind and tells the rest of the game when they change.
 * Additions and payments find or create a slot through registerSlot, change its count, then call
 * onInventoryModified, which drops empty slots, refreshes the text and the active item, and
 * reports achievements. Pickups and opened containers go through addItem too. A slot reference
 * must not be used after onInventoryModified, since slots may have been erased.
 */
#include "items/InventorySystem.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/Engine.h"
#include "engine/Tr.h"
#include "items/ContainerLoot.h"
#include "items/Item.h"
#include "items/ItemLinks.h"

namespace {

// Counts stop at the ends of their range instead of wrapping: a map file may hold any count, and
// one more plank onto the largest must not turn the stack negative.
int saturated(int64_t v) {
    // Callers do the sum in 64 bits first, so it cannot overflow before the clamp: 2147483647 + 1
    // comes back as 2147483647.
    return static_cast<int>(
        std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
}  // namespace

InventorySystem::~InventorySystem() = default;

void InventorySystem::Init() {
    Singleton = this;
    IsLoaded = true;
}

// The returned slot may still have a count of 0, and the next onInventoryModified would erase it,
// so callers set the count before anything triggers a refresh.
InventorySlot& InventorySystem::registerSlot(ItemType t) {
    if (InventorySlot* s = findSlot(t)) return *s;
    slots.push_back({t, 0});
    itemlinks::slotRegistered();
    // The screens react to the new slot at once and may refresh the inventory, which drops empty
    // slots: put ours back if it went.
    if (InventorySlot* s = findSlot(t)) return *s;
    slots.push_back({t, 0});
    return slots.back();
}

InventorySlot* InventorySystem::findSlot(ItemType t) {
    for (InventorySlot& s : slots)
        if (s.type == t) return &s;
    return nullptr;
}

const InventorySlot* InventorySystem::findSlot(ItemType t) const {
    for (const InventorySlot& s : slots)
        if (s.type == t) return &s;
    return nullptr;
}

int InventorySystem::getItemCount(ItemType t) const {
    const InventorySlot* s = findSlot(t);
    return s ? s->count : 0;
}

// None counts as always held. A kind without a slot fails even when cnt is 0.
bool InventorySystem::hasItem(ItemType t, int cnt) const {
    if (t == ItemType::None) return true;
    const InventorySlot* s = findSlot(t);
    return s && s->count >= cnt;
}

// Each entry is compared with the whole count held, so a price should name a kind only once. If
// the lists differ in length, the surplus entries are ignored.
bool InventorySystem::canBuy(std::span<const ItemType> reqTypes, std::span<const int> reqCnts) const {
    const size_t n = std::min(reqTypes.size(), reqCnts.size());
    for (size_t i = 0; i < n; ++i) {
        if (reqTypes[i] == ItemType::None) continue;
        const InventorySlot* s = findSlot(reqTypes[i]);
        if (!s || s->count < reqCnts[i]) return false;
    }
    return true;
}

// Lists just the shortfall: needing 2 Rope and 1 Plank with 1 Rope and 5 Plank held names 1 Rope.
// The result is empty when nothing is missing.
std::string InventorySystem::formatNeedString(std::span<const ItemType> reqTypes,
                                              std::span<const int> reqCnts) const {
    std::string list;
    const size_t n = std::min(reqTypes.size(), reqCnts.size());
    for (size_t i = 0; i < n; ++i) {
        if (reqTypes[i] == ItemType::None) continue;
        const int held = getItemCount(reqTypes[i]);
        if (held >= reqCnts[i]) continue;
        // TRANSLATORS: between the entries of a list ("2 leaves, 1 plank").
        if (!list.empty()) list += trc("list", ", ");
        const long long missing = static_cast<long long>(reqCnts[i]) - held;
        // TRANSLATORS: a count and an item's name, in a list of what is missing.
        list += trn("{n} {item}", missing, {{"item", itemlinks::countedName(reqTypes[i], missing)}});
    }
    if (list.empty()) return list;
    return tr("你需要 {list}。", {{"list", list}});
}

// Takes what is there when the stack is too small and returns the amount taken: 5 asked of 3 held
// empties the slot and returns 3.
int InventorySystem::takeFunds(ItemType reqType, int reqCnt) {
    InventorySlot& s = registerSlot(reqType);
    int taken = reqCnt;
    if (s.count < reqCnt) {
        taken = s.count;
        s.count = 0;
    } else {
        s.count = saturated(static_cast<int64_t>(s.count) - reqCnt);
    }
    onInventoryModified();
    return taken;
}

// Unlike the single-kind overload, this takes the full price without checking, so canBuy must have
// passed first. The refresh runs once, after the last entry.
void InventorySystem::takeFunds(std::span<const ItemType> reqTypes, std::span<const int> reqCnts) {
    const size_t n = std::min(reqTypes.size(), reqCnts.size());
    for (size_t i = 0; i < n; ++i) {
        if (reqTypes[i] == ItemType::None) continue;
        InventorySlot& s = registerSlot(reqTypes[i]);
        s.count = saturated(static_cast<int64_t>(s.count) - reqCnts[i]);
    }
    onInventoryModified();
}

// Returns the new count, or 0 when nothing was added. A count of 0 is turned away before
// registerSlot, so it neither creates a slot nor shows a notice.
int InventorySystem::addItem(ItemType t, int cnt, bool doNotShowNotif) {
    if (cnt == 0 || t == ItemType::None || t == ItemType::Barrel) return 0;
    InventorySlot& s = registerSlot(t);
    s.count = saturated(static_cast<int64_t>(s.count) + cnt);
    // Read now because the calls below may erase slots and leave s dangling.
    const int now = s.count;
    // Affordability of the selected raft element may have changed.
    itemlinks::recolourBuildPreview();
    onInventoryModified();
    if (!doNotShowNotif) itemlinks::announceNewItem(t, cnt);
    return now;
}

void InventorySystem::pickupItem(Item* it) {
    // An item is taken once: the hook and the nearness check may both reach it in one frame.
    if (!it || it->isDestroyed() || !it->enabled()) return;
    GameObject* go = it->gameObject();
    if (go->isPendingDestroy()) return;

    if (it->type == ItemType::Barrel || it->type == ItemType::FloatingWoodenBox) {
        openContainer();
    } else {
        addItem(it->type, 1, false);
    }
    // Disabling the item makes a second pickup in the same frame stop at the check at the top.
    it->setEnabled(false);
    go->transform().setParent(nullptr);
    Destroy(go);
    itemlinks::playPickupSound();
}

// Gold bypasses the slots. Amounts of 0 need no test here, as addItem ignores them.
void InventorySystem::openContainer() {
    const ContainerLoot loot = rollContainerLoot(engine().random);
    if (loot.gold > 0) itemlinks::giveGold(loot.gold);
    addItem(ItemType::Scrap, loot.scrap, false);
    addItem(ItemType::Plank, loot.planks, false);
    addItem(ItemType::Leaves, loot.leaves, false);
    addItem(ItemType::Potato, loot.potatoes, false);
    addItem(ItemType::Rope, loot.ropes, false);
    addItem(ItemType::Seeds, loot.seeds, false);
}

void InventorySystem::deleteAllItems() {
    // Emptied before either call, so whatever they refresh already sees no items.
    slots.clear();
    onInventoryModified();
    itemlinks::slotRegistered();
}

std::string InventorySystem::generateInventoryText() const {
    std::string text;
    for (const InventorySlot& s : slots)
        if (s.count != 0) text += std::to_string(s.count) + " " + std::string(itemTypeName(s.type)) + "\n";
    return text;
}

void InventorySystem::onInventoryModified() {
    // Must run first: the slot totals tested below then leave out kinds that have run out.
    std::erase_if(slots, [](const InventorySlot& s) { return s.count == 0; });
    itemlinks::setInventoryText(generateInventoryText());
    itemlinks::checkActiveItem(*this);

    using itemlinks::Achievement;
    const int planks = getItemCount(ItemType::Plank);
    if (planks > 0) {
        itemlinks::reportAchievement(Achievement::GetYourFirstPlank);
        if (planks >= 100) itemlinks::reportAchievement(Achievement::Get100Planks);
    }
    // The thresholds are tested on every change, so an achievement is reported again for as long
    // as its condition holds.
    if (slots.size() > 4) itemlinks::reportAchievement(Achievement::Get5ItemsInInv);
    if (slots.size() >= 20) itemlinks::reportAchievement(Achievement::Get20ItemsInInv);
}
