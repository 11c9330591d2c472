#pragma once
#include <array>
#include <string>

#include "devices/DeviceLabel.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "kinds/ItemType.h"

class GameObject;
struct SeedBoxBlock;

// One planting place of a seed box.
struct SeedBoxSlot {
    ItemType type = ItemType::None;  // None: free
    float timeLeft = 0.f;            // ripe at 0 or below
    float totalTime = 0.f;
    Vec3 scales{0.f};
    Ref<GameObject> inst;  // the plant model, none while free

    bool isFree() const { return type == ItemType::None; }
    bool isRipe() const { return type != ItemType::None && timeLeft <= 0.f; }
};

// Grows potatoes in three slots; every ripe slot yields two.
class SeedBox : public ComponentT<SeedBox>, public IClicked3DText {
public:
    static constexpr int kSlotCount = 3;
    static constexpr float kLabelOffset = 0.5f;
    static constexpr float kMultiplayerGrowTime = 210.f;
    static constexpr float kMinGrowTime = 180.f, kMaxGrowTime = 240.f;
    static constexpr int kYieldPerSlot = 2;

    Ref<GameObject> pfb_plant;
    Ref<DeviceLabel> but;
    std::array<SeedBoxSlot, kSlotCount> slots{};

    SeedBox() = default;
    // A copy starts with empty slots and no label: plants and labels belong to one box.
    SeedBox(const SeedBox& o) : ComponentT(o), pfb_plant(o.pfb_plant) {}

    void addSeed(ItemType it, bool bAddedByLocalPlayer);
    int getReadySlotCount() const;
    int getFreeSlots() const;
    void showOrUpdateButton();
    void onPlayerItemInHand(ItemType t);
    // The label again in the language shown now, for the item in hand.
    void relabel(ItemType inHand) { onPlayerItemInHand(inHand); }
    void OnClicked3DText() override;
    // Another player harvested these slots.
    void takePlants(bool aa, bool bb, bool cc);
    void clearSlot(int i);
    void setupSlotModel(int i);
    void updateSlotModel(int i);
    void writeTo(SeedBoxBlock& w) const;
    void readFrom(const SeedBoxBlock& r);

    void setupButton(const std::string& s, bool isHintOnly);
    void destroyButton();

    void Update() override;
    void OnDestroy() override;

private:
    Vec3 anchorPosition(int i) const;
};
