/*
 * Runs three independent planting slots and the one label they share. addSeed fills the first free
 * slot, Update lowers its remaining time and enlarges its plant, and once a slot is ripe the label
 * offers the harvest, which OnClicked3DText collects and reports to the shared game. A slot's
 * `type` alone marks it as taken, so times left over in a cleared slot are ignored.
 * showOrUpdateButton derives the label afresh from the slots and the item in hand.
 */
#include "devices/SeedBox.h"

#include <algorithm>
#include <cmath>

#include "core/ports/PlayerHand.h"
#include "core/ports/SharedGame.h"
#include "devices/DeviceButtons.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Tr.h"
#include "formats/map/MapData.h"
#include "items/InventorySystem.h"
#include "items/ItemSystem.h"
#include "score/PurseAndDate.h"

// Replace matters here: the label switches between planting hint and harvest button, and a reused
// hint would keep its mode.
void SeedBox::setupButton(const std::string& s, bool isHintOnly) {
    devicebuttons::setupButton(but, gameObject(), kLabelOffset, s, isHintOnly,
                               devicebuttons::OtherMode::Replace);
}

void SeedBox::destroyButton() {
    devicebuttons::destroyButton(but);
}

int SeedBox::getReadySlotCount() const {
    int n = 0;
    for (const SeedBoxSlot& s : slots)
        if (s.isRipe()) ++n;
    return n;
}

int SeedBox::getFreeSlots() const {
    int n = 0;
    for (const SeedBoxSlot& s : slots)
        if (s.isFree()) ++n;
    return n;
}

// Child i of the box marks where plant i stands; with too few children the plant stands at the
// box's own position.
Vec3 SeedBox::anchorPosition(int i) const {
    const GameObject* go = gameObject();
    if (!go) return Vec3(0.f);
    const Transform& t = go->transform();
    if (i < t.childCount()) return t.child(i)->position();
    return t.position();
}

void SeedBox::addSeed(ItemType it, bool bAddedByLocalPlayer) {
    int i = 0;
    while (i < kSlotCount && !slots[i].isFree())
        ++i;
    if (i == kSlotCount) return;
    SeedBoxSlot& s = slots[i];
    s.type = it;
    s.totalTime = ItemSystem::isMultiplayerGameActive() ? kMultiplayerGrowTime
                                                        : engine().random.range(kMinGrowTime, kMaxGrowTime);
    s.timeLeft = s.totalTime;
    setupSlotModel(i);
    if (getFreeSlots() == 0) destroyButton();
    if (bAddedByLocalPlayer) ports::sharedGame().onLocalPlayerAddedSeed(*this);
}

void SeedBox::setupSlotModel(int i) {
    SeedBoxSlot& s = slots[i];
    if (GameObject* old = s.inst.get()) Destroy(old);
    s.inst.reset();
    GameObject* tmpl = pfb_plant.get();
    if (!tmpl) return;
    const float yaw = static_cast<float>(engine().random.range(0, 360));
    GameObject* plant = Instantiate(*tmpl, anchorPosition(i), math::euler(0.f, yaw, 0.f));
    plant->transform().setLocalScale(Vec3(0.f));
    plant->setActive(true);
    s.inst.reset(plant);
}

void SeedBox::updateSlotModel(int i) {
    SeedBoxSlot& s = slots[i];
    s.timeLeft -= gameTime().deltaTime;
    // With 150 of 200 seconds left the plant has 0.25 of its full size. Time below 0 would give
    // more than 1, hence the cap; a total of 0 counts as grown.
    const float grown = s.totalTime > 0.f ? 1.f - s.timeLeft / s.totalTime : 1.f;
    const float k = std::min(grown, 1.f);
    s.scales = Vec3(k);
    if (GameObject* plant = s.inst.get()) plant->transform().setLocalScale(s.scales);
}

void SeedBox::Update() {
    if (Main::FixedTimeScale == 0.f) return;
    for (int i = 0; i < kSlotCount; ++i) {
        if (slots[i].isFree()) continue;
        // A slot at exactly 0 is already ripe but gets one more update; below 0 its time stops and
        // only the label is refreshed, each frame.
        if (slots[i].timeLeft < 0.f)
            showOrUpdateButton();
        else
            updateSlotModel(i);
    }
}

void SeedBox::showOrUpdateButton() {
    const int ripe = getReadySlotCount();
    if (ripe == 0) {
        if (ports::playerHand().activeItem() == ItemType::Potato && getFreeSlots() > 0)
            setupButton(tr("提示：将土豆种在地里。"), true);
        else
            destroyButton();
        return;
    }
    setupButton(trn("收集{n}土豆。", kYieldPerSlot * ripe), false);
}

void SeedBox::onPlayerItemInHand(ItemType /*t*/) {
    showOrUpdateButton();
}

void SeedBox::OnClicked3DText() {
    if (getReadySlotCount() == 0) return;
    destroyButton();
    // clearSlot wipes the type that marks a slot as ripe, so what was taken is noted here for the
    // report.
    std::array<bool, kSlotCount> took{};
    for (int i = 0; i < kSlotCount; ++i) {
        if (!slots[i].isRipe()) continue;
        if (InventorySystem::Singleton)
            InventorySystem::Singleton->addItem(ItemType::Potato, kYieldPerSlot, false);
        clearSlot(i);
        took[i] = true;
    }
    ports::sharedGame().onLocalPlayerTakenPlantsFromSeedBox(*this, took[0], took[1], took[2]);
}

void SeedBox::clearSlot(int i) {
    SeedBoxSlot& s = slots[i];
    s.type = ItemType::None;
    if (GameObject* plant = s.inst.get()) Destroy(plant);
    s.inst.reset();
}

// Only empties the slots and renews the label: no items are added and nothing is reported.
void SeedBox::takePlants(bool aa, bool bb, bool cc) {
    if (aa) clearSlot(0);
    if (bb) clearSlot(1);
    if (cc) clearSlot(2);
    showOrUpdateButton();
}

void SeedBox::writeTo(SeedBoxBlock& w) const {
    for (int i = 0; i < kSlotCount; ++i) {
        w.slots[i].type = slots[i].type;
        w.slots[i].timeLeft = slots[i].timeLeft;
        w.slots[i].totalTime = slots[i].totalTime;
    }
}

void SeedBox::readFrom(const SeedBoxBlock& r) {
    for (int i = 0; i < kSlotCount; ++i) {
        slots[i].type = r.slots[i].type;
        // A damaged file must neither stop a plant for ever nor make its size a NaN.
        const float total = r.slots[i].totalTime;
        const float left = r.slots[i].timeLeft;
        slots[i].totalTime = total;
        slots[i].timeLeft = left;
        if (slots[i].isFree()) continue;
        // The total is settled before the time left is capped by it: a total of 500 becomes 240,
        // and 300 seconds left then become 240 too. A time left that is not finite becomes 0,
        // which is ripe.
        if (!std::isfinite(total) || total <= 0.f) slots[i].totalTime = kMinGrowTime;
        slots[i].totalTime = std::min(slots[i].totalTime, kMaxGrowTime);
        slots[i].timeLeft = std::isfinite(left) ? std::min(left, slots[i].totalTime) : 0.f;
    }
    for (int i = 0; i < kSlotCount; ++i) {
        if (slots[i].isFree()) continue;
        setupSlotModel(i);
        // Gives the new plant, made at scale 0, its size at once; this also takes one frame's time
        // off the slot.
        updateSlotModel(i);
    }
    showOrUpdateButton();
}

void SeedBox::OnDestroy() {
    // The plants are made without naming the box as their parent, so the box destroys them itself.
    for (int i = 0; i < kSlotCount; ++i)
        if (GameObject* plant = slots[i].inst.get()) Destroy(plant);
    destroyButton();
}
