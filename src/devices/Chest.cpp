/*
 * Keeps a chest's contents as a list of item stacks and moves items between it and the player's
 * inventory. A move checks the amount, then the stock on the giving side and, when adding, the
 * room on the receiving side, before it changes any stack. In a multiplayer game it then hands the
 * request to the shared-game port and leaves the stacks alone; the contents can be replaced
 * wholesale through setChestState. In a single-player game the stacks and the inventory change at
 * once. The stacks also convert to and from the map's own stack records.
 */
#include "devices/Chest.h"

#include "core/KindNames.h"
#include "core/ports/GameScreens.h"
#include "core/ports/Notices.h"
#include "core/ports/SharedGame.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Tr.h"
#include "formats/map/MapData.h"
#include "items/InventorySystem.h"
#include "items/ItemSystem.h"
#include "score/ScoreSystem.h"

namespace {
// The player reads the item's name as every other message has it, after the count; the code name
// only where a kind has none.
std::string playerName(ItemType t, int count) {
    std::string n = kindnames::countedItemName(t, count);
    return n.empty() ? std::string(itemTypeName(t)) : n;
}
}  // namespace

void Chest::Start() {
    recreateButton();
}

void Chest::LateUpdate() {
    repinButton();
}

void Chest::OnDestroy() {
    destroyButton();
}

int Chest::calculateTotalItemCount(ItemType t) const {
    int n = 0;
    for (const InventorySlot& s : items)
        if (s.type == t) n += s.count;
    return n;
}

// Free slots count as full stacks of room, and each stack of the same kind adds what it still
// lacks. With the defaults, one stack of 80 in an otherwise empty chest leaves 100 * (8 - 1) + 20
// = 720 places.
int Chest::calculateAvailablePlaceFor(ItemType t) const {
    int place = maxItemsPerSlot * (maxSize - static_cast<int>(items.size()));
    for (const InventorySlot& s : items)
        if (s.type == t) place += maxItemsPerSlot - s.count;
    return place;
}

// A new stack is returned with a count of 0, so the caller has to fill it at once. The pointer
// goes into the vector and may dangle after the next stack is opened; ask again for each stack
// rather than keeping it.
InventorySlot* Chest::registerSlot(ItemType t) {
    for (InventorySlot& s : items)
        if (s.type == t && s.count < maxItemsPerSlot) return &s;
    if (static_cast<int>(items.size()) >= maxSize) return nullptr;
    items.push_back({t, 0});
    return &items.back();
}

void Chest::removeEmptySlots() {
    std::erase_if(items, [](const InventorySlot& s) { return s.type == ItemType::None || s.count == 0; });
}

// The result is true only when the items were moved here and now. False covers a refusal as well
// as a multiplayer request that was passed on.
bool Chest::tryAddItem(ItemType t, int ccount) {
    // Nothing, or a negative amount, would make items out of thin air on one side or the other.
    if (t == ItemType::None || ccount <= 0) {
        debugLog().debug("Chest: refused to move " + std::to_string(ccount) + " " +
                         std::string(itemTypeName(t)));
        return false;
    }
    InventorySystem* inv = InventorySystem::Singleton;
    if (!inv || !inv->hasItem(t, ccount)) {
        ports::notices().showNotification(tr("您的库存中没有足够的物品。"));
        return false;
    }
    // Checking the whole amount first makes the move all or nothing, so no part of it is stored
    // when the rest has no place.
    if (calculateAvailablePlaceFor(t) < ccount) {
        ports::notices().showNotification(tr("箱子里没有足够的空闲槽位。 \n你应该再建一个。"));
        return false;
    }
    if (ItemSystem::isMultiplayerGameActive()) {
        // The server owns the contents of a shared chest and answers with them.
        ports::sharedGame().onLocalPlayerTryAddItemToChest(*this, t, ccount);
        return false;
    }
    int remaining = ccount;
    // Tops up a started stack before opening new ones. Adding 150 to a chest with one stack of 80
    // puts in 20, then 100, then 30, and leaves stacks of 100, 100 and 30.
    while (remaining > 0) {
        InventorySlot* s = registerSlot(t);
        if (!s) break;  // cannot happen after the room check above
        const int put = std::min(remaining, maxItemsPerSlot - s->count);
        s->count += put;
        remaining -= put;
    }
    inv->takeFunds(t, ccount);
    ports::notices().showNotification(
        trn("你移动了{n} {item}到箱子", ccount, {{"item", playerName(t, ccount)}}));
    ScoreSystem::ReportFinishedAchievment(GameAchievment::HideAnyItemInChest);
    return true;
}

bool Chest::takeItem(ItemType t, int ccount) {
    if (t == ItemType::None || ccount <= 0) {
        debugLog().debug("Chest: refused to take " + std::to_string(ccount) + " " +
                         std::string(itemTypeName(t)));
        return false;
    }
    const int total = calculateTotalItemCount(t);
    if (total < ccount) {
        ports::notices().showNotification(tr("这个箱子里没有足够的物品。 \n有{total}个道具，\n你想拿{n}个。",
                                             {{"total", total}, {"n", ccount}}));
        return false;
    }
    if (ItemSystem::isMultiplayerGameActive()) {
        // The server answers.
        ports::sharedGame().onLocalPlayerTryTakeItemFromChest(*this, t, ccount);
        return false;
    }
    // The newest stacks go first, so the older, fuller ones stay together.
    int remaining = ccount;
    // Taking 60 from stacks of 100 and 40 empties the 40 first, then cuts the 100 to 80. A stack
    // that matches the remainder exactly is emptied too, not left at zero with its kind.
    for (auto it = items.rbegin(); it != items.rend() && remaining > 0; ++it) {
        if (it->type != t) continue;
        if (remaining < it->count) {
            it->count -= remaining;
            remaining = 0;
        } else {
            remaining -= it->count;
            it->type = ItemType::None;
            it->count = 0;
        }
    }
    // Emptied stacks are only marked inside the loop and erased here, because erasing there would
    // invalidate the reverse iterator.
    removeEmptySlots();
    ports::notices().showNotification(
        trn("你从箱子拿了 {n}个{item}", ccount, {{"item", playerName(t, ccount)}}));
    if (InventorySystem* inv = InventorySystem::Singleton) inv->addItem(t, ccount);
    return true;
}

void Chest::setChestState(const std::vector<uint8_t>& tmpB, const std::vector<int32_t>& tmpI, int slots) {
    items.clear();
    // Reads no further than the shortest of the three lengths: 3 slots with 3 types and 2 counts
    // give 2 stacks. A negative slot count is raised to 0 before the cast, which would otherwise
    // turn it into a huge number.
    const size_t n = std::min({static_cast<size_t>(std::max(slots, 0)), tmpB.size(), tmpI.size()});
    for (size_t i = 0; i < n; ++i) {
        const auto t = static_cast<ItemType>(tmpB[i]);
        if (t == ItemType::None) {
            debugLog().debug("SetChestState: someone tried to instance the ItemType.None");
            continue;
        }
        if (tmpI[i] <= 0) continue;
        items.push_back({t, tmpI[i]});
    }
    ports::screens().refreshChestWindow();
}

void Chest::OnClicked3DText() {
    ports::screens().openChestWindow(this);
}

void Chest::writeTo(std::vector<MapStack>& out) const {
    out.clear();
    for (const InventorySlot& s : items)
        out.push_back({s.type, s.count});
}

void Chest::readFrom(const std::vector<MapStack>& in) {
    for (const MapStack& s : in) {
        if (s.type == ItemType::None) {
            debugLog().debug("箱子：：读取自：有人试图实例化ItemType.None");
            continue;
        }
        // An empty stack would break the rule that every stack holds something.
        if (s.count <= 0) continue;
        items.push_back({s.type, s.count});
    }
}
