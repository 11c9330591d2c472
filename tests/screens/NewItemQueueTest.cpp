// The new-item column: a fixed pool of rows that fade out, the oldest reused when all are shown;
// and the tip panel's close button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "items/InventorySystem.h"
#include "screens/Tip.h"
#include "screens/UINewItemQueue.h"
#include "support/GameFixture.h"

namespace {

// Checks the column of rows that announces newly gained items, and the closing of a tip panel.
// Most tests first rebuild the queue with a small pool, then add items through the inventory or
// straight through OnNewItem, and let frames pass so that the rows fade. The queue is a singleton
// belonging to the running game, so the fixture only borrows it.
class NewItemQueueTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        frames(2);
        q = UINewItemQueue::Singleton;
        ASSERT_NE(q, nullptr);
    }
    // A pool of n rows, as the scene would set it.
    void pool(int n) {
        // Both lists are emptied and the count is set before Start, which builds the rows from it.
        q->Slots.clear();
        q->column.clear();
        q->slotCount = n;
        q->Start();
    }
    // Lists the visible rows from the oldest to the newest.
    std::vector<std::string> shown() {
        std::vector<std::string> out;
        for (const NewQueueItem* r : q->column)
            out.push_back(r->Name.text + " " + r->Num.text);
        return out;
    }
    UINewItemQueue* q = nullptr;
};

TEST_F(NewItemQueueTest, GainsWithANotificationShowNameAndCount) {
    pool(4);
    InventorySystem::Singleton->addItem(ItemType::Plank, 12);
    InventorySystem::Singleton->addItem(ItemType::Rope, 1, true);  // without a notification: no row
    InventorySystem::Singleton->addItem(ItemType::FloatingWoodenBox, 1);
    EXPECT_EQ(shown(), (std::vector<std::string>{"木板 +12", "Floating Wooden Box +1"}));
}

TEST_F(NewItemQueueTest, WhenEveryRowIsShownTheOldestIsReusedAndMovesToTheEnd) {
    pool(4);
    const ItemType kinds[] = {ItemType::Plank, ItemType::Rope, ItemType::Scrap, ItemType::Leaves};
    for (ItemType t : kinds)
        q->OnNewItem(t, 1);
    // Lets the fade begin, so that the later alpha of 1 proves a restart.
    frames(10);
    NewQueueItem* oldest = q->column.front();
    EXPECT_LT(oldest->alpha, 1.f);
    q->OnNewItem(ItemType::Nails, 3);
    ASSERT_EQ(q->column.size(), 4u);
    EXPECT_EQ(q->column.back(), oldest);
    EXPECT_FLOAT_EQ(oldest->alpha, 1.f) << "its fade restarts";
    EXPECT_EQ(shown(), (std::vector<std::string>{"绳索 +1", "废料 +1", "树叶 +1", "钉子 +3"}));
}

TEST_F(NewItemQueueTest, ARowFadesOutByItselfAndIsFreeAgain) {
    pool(2);
    q->OnNewItem(ItemType::Plank, 2);
    NewQueueItem* row = q->column.front();
    // Alpha falls by about 0.01 a frame: 50 frames halve it, and the 52 below take it past zero.
    frames(50);
    EXPECT_NEAR(row->alpha, 0.5f, 0.02f);
    EXPECT_NEAR(row->cnvsGroup, row->alpha, 1e-6f);
    frames(52);
    EXPECT_TRUE(q->column.empty());
    EXPECT_FALSE(row->active);
    // The freed row is the first hidden one again.
    q->OnNewItem(ItemType::Rope, 1);
    EXPECT_EQ(q->column.front(), row);
}

TEST_F(NewItemQueueTest, ATipsCloseButtonRemovesTheWholePanel) {
    GameObject* panel = eng().scene.createObject("TipPanel");
    GameObject* button = eng().scene.createObject("Close", &panel->transform());
    Tip* tip = button->addComponent<Tip>();
    // Turns false once the object is destroyed, which the plain pointer could not show.
    Ref<GameObject> alive(panel);
    tip->OnClicked();
    frames(1);
    EXPECT_FALSE(alive) << "the panel went with its button";
}

}  // namespace
