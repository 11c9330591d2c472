#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/SceneSingleton.h"
#include "core/UIElements.h"
#include "engine/Component.h"
#include "kinds/ItemType.h"

// One row of the new-item column: a name and "+count", fading out by itself once shown.
struct NewQueueItem {
    UIText Name;
    UIText Num;
    float alpha = 1.f;
    float cnvsGroup = 1.f;  // the row's group opacity, following alpha
    bool active = false;
    float scale = 1.f;

    // One frame of the fade; a row that has faded is taken off the column and hidden.
    void step();
};

// The column at the screen's edge that shows what just entered the inventory. It keeps a fixed
// pool of rows; when every row is on screen, the oldest one is reused.
class UINewItemQueue : public ComponentT<UINewItemQueue>, public SceneSingleton<UINewItemQueue> {
public:
    // The pool; its length (scene data) is the most rows on screen at once.
    std::vector<std::unique_ptr<NewQueueItem>> Slots;
    int slotCount = 5;
    // The rows on the column now, oldest first (the column's children in order).
    std::vector<NewQueueItem*> column;

    UINewItemQueue() = default;
    // A copy gets a pool of its own when it starts.
    UINewItemQueue(const UINewItemQueue& o) : ComponentT(o), SceneSingleton(o), slotCount(o.slotCount) {}
    UINewItemQueue& operator=(const UINewItemQueue&) = delete;
    ~UINewItemQueue() override;
    void Awake() override;
    void Start() override;
    void Update() override;

    void OnNewItem(ItemType type, int count);
    void RespawnItem(NewQueueItem* slot, ItemType itemtype, int count);
    // Takes a row off the column (it has faded out).
    void detach(NewQueueItem* row);

private:
    void makeSlots();
};
