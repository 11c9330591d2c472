#pragma once
#include <span>
#include <string>
#include <vector>

#include "core/ISystem.h"
#include "core/SceneSingleton.h"
#include "kinds/InventorySlot.h"
#include "kinds/ItemType.h"

class Item;

// The player's one store of items: one counted slot per kind, in the order kinds were first
// added, without any limit. Everything that gives or takes items goes through here.
class InventorySystem : public ComponentT<InventorySystem, ISystem>, public SceneSingleton<InventorySystem> {
public:
    std::vector<InventorySlot> slots;

    ~InventorySystem() override;
    void Init() override;

    // The slot of t, appended with count 0 if there is none. The reference lasts until the next
    // change of the slot list.
    InventorySlot& registerSlot(ItemType t);
    InventorySlot* findSlot(ItemType t);
    const InventorySlot* findSlot(ItemType t) const;
    int getItemCount(ItemType t) const;
    bool hasItem(ItemType t, int cnt) const;

    // Requirement lists: kinds and counts pairwise; None entries are skipped.
    bool canBuy(std::span<const ItemType> reqTypes, std::span<const int> reqCnts) const;
    std::string formatNeedString(std::span<const ItemType> reqTypes, std::span<const int> reqCnts) const;
    int takeFunds(ItemType reqType, int reqCnt);
    void takeFunds(std::span<const ItemType> reqTypes, std::span<const int> reqCnts);
    // The same for anything with a cost (a recipe, a raft element).
    template <class Def>
    requires requires(const Def& d) {
        d.reqTypes;
        d.reqCnts;
    }
    bool canBuy(const Def& d) const { return canBuy(d.reqTypes, d.reqCnts); }
    template <class Def>
    requires requires(const Def& d) {
        d.reqTypes;
        d.reqCnts;
    }
    std::string formatNeedString(const Def& d) const { return formatNeedString(d.reqTypes, d.reqCnts); }
    template <class Def>
    requires requires(const Def& d) {
        d.reqTypes;
        d.reqCnts;
    }
    void takeFunds(const Def& d) { takeFunds(d.reqTypes, d.reqCnts); }

    // Returns the kind's new count, or 0 when refused (zero count, None, Barrel).
    int addItem(ItemType t, int cnt, bool doNotShowNotif = false);
    // Takes a floating item aboard: containers open into loot, anything else counts once.
    void pickupItem(Item* it);
    void deleteAllItems();
    // The refresh after every change.
    void onInventoryModified();
    std::string generateInventoryText() const;

private:
    void openContainer();
};
