#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ports/ChestStore.h"
#include "devices/DeviceButtons.h"
#include "devices/DeviceLabel.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Tr.h"
#include "kinds/InventorySlot.h"
#include "kinds/ItemType.h"

struct MapStack;

// A wooden chest on the raft: up to 8 stacks of at most 100 items each, filled from the inventory
// and emptied back into it through the moving-items window.
class Chest : public ComponentT<Chest>, public FixedCaptionButton, public IChestStore, public IClicked3DText {
public:
    Chest() : FixedCaptionButton(N_("打开")) {}

    // The stacks in the order they were opened. Several may hold the same kind.
    std::vector<InventorySlot> items;
    int maxSize = 8;
    int maxItemsPerSlot = 100;
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

    bool tryAddItem(ItemType t, int ccount) override;
    bool takeItem(ItemType t, int ccount) override;
    int calculateTotalItemCount(ItemType t) const;
    int calculateAvailablePlaceFor(ItemType t) const;
    // The stack the next items of `t` go into (a new one when none has room), or none when full.
    InventorySlot* registerSlot(ItemType t);
    void removeEmptySlots();
    const std::vector<InventorySlot>& getItems() const override { return items; }
    int getMaxSize() const { return maxSize; }
    // The contents as the lobby server sends them (types and counts side by side).
    void setChestState(const std::vector<uint8_t>& tmpB, const std::vector<int32_t>& tmpI, int slots);

    void OnClicked3DText() override;

    void writeTo(std::vector<MapStack>& out) const;
    void readFrom(const std::vector<MapStack>& in);

protected:
    GameObject* labelDevice() const override { return gameObject(); }
};
