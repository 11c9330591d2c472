/*
 * Shows gained items as rows that fade out one by one. OnNewItem takes a free row from the pool,
 * or the oldest one when all are in use, and RespawnItem refills it and puts it last in the
 * column. Update then steps each row until it detaches itself. Slots owns the rows and column only
 * points to them.
 */
#include "screens/UINewItemQueue.h"

#include <algorithm>

#include "engine/Engine.h"
#include "screens/ItemInfoBox.h"
#include "screens/UIGameScreens.h"

void NewQueueItem::step() {
    if (!active) return;
    // The fade counts frames, not seconds: from 1 a row lasts about a hundred updates.
    alpha -= 0.01f;
    cnvsGroup = std::max(alpha, 0.f);
    if (alpha < 0.f) {
        cnvsGroup = 0.f;
        if (UINewItemQueue::Singleton) UINewItemQueue::Singleton->detach(this);
        active = false;
    }
}

UINewItemQueue::~UINewItemQueue() = default;

void UINewItemQueue::Awake() {
    UIGameScreens::install();
    Singleton = this;
}

void UINewItemQueue::makeSlots() {
    // The column goes first, as its pointers would dangle once Slots is cleared.
    column.clear();
    Slots.clear();
    for (int i = 0; i < slotCount; ++i) {
        auto row = std::make_unique<NewQueueItem>();
        row->scale = 1.f;
        row->alpha = 1.f;
        row->active = false;
        Slots.push_back(std::move(row));
    }
}

void UINewItemQueue::Start() {
    // OnNewItem may already have built the pool; building it again would drop the rows on show.
    if (Slots.empty()) makeSlots();
}

void UINewItemQueue::Update() {
    // Steps a copy: a row that fades out leaves the column during the walk.
    const std::vector<NewQueueItem*> rows = column;
    for (NewQueueItem* r : rows)
        r->step();
}

void UINewItemQueue::OnNewItem(ItemType type, int count) {
    // Items may arrive before the first frame (a map is being built).
    if (Slots.empty()) makeSlots();
    // Still empty when slotCount is 0: then nothing is shown.
    if (Slots.empty()) return;
    for (const auto& s : Slots)
        if (!s->active) {
            RespawnItem(s.get(), type, count);
            return;
        }
    RespawnItem(column.empty() ? Slots.back().get() : column.front(), type, count);
}

void UINewItemQueue::RespawnItem(NewQueueItem* slot, ItemType itemtype, int count) {
    if (!slot) return;
    slot->active = true;
    // Taken out before it is added again, so a reused row is never listed twice: A B C becomes B C
    // A.
    detach(slot);
    slot->scale = 1.f;
    slot->alpha = 1.f;
    slot->cnvsGroup = 1.f;
    slot->Name.text = ItemInfoBox::DisplayName(itemtype);
    slot->Num.text = "+" + std::to_string(count);
    // The newest row is last.
    column.push_back(slot);
}

void UINewItemQueue::detach(NewQueueItem* row) {
    column.erase(std::remove(column.begin(), column.end(), row), column.end());
}
