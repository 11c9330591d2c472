// The item shop: the kinds on sale, amounts, prices and buying for gold.
#include <gtest/gtest.h>

#include <string>

#include "items/InventorySystem.h"
#include "items/ItemSystem.h"
#include "score/PurseAndDate.h"
#include "screens/UIGamePlayMain.h"
#include "screens/UIInventory.h"
#include "support/GameFixture.h"

namespace {

// Drives the item shop window in a running game map. SetUp starts a map by script, opens the shop
// and checks that it is visible. The tests then click a widget to choose a kind, change the amount
// through the window's own handlers and buy, and compare the window's fields, the gold preference
// and the inventory. The chosen kind and its amount live in the UIInventory singleton, so each
// step in a test builds on the one before.
class ItemShopTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        frames(2);
        run("new-map shop\nframes 2\nitem-shop open\n");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // closed shop.
        ASSERT_TRUE(ui().IsItemShopVisible);
    }
    UIInventory& ui() { return *UIInventory::Singleton; }
    int gold() { return eng().prefs.getInt("gold_amount"); }
    void setGold(int g) { eng().prefs.setInt("gold_amount", g); }
    // Text still held by a hidden notification is not returned, so an empty string means that none
    // is on screen.
    std::string notification() {
        const UIGamePlayMain& g = *UIGamePlayMain::Singleton;
        return g.IsNotificationShown() ? g.NotificationText.text : "";
    }
    // Clicks the first widget of the kind. FAIL is reached when none matches, and it ends this
    // helper but not the calling test.
    void select(ItemType t) {
        for (auto& w : ui().BuyableItems)
            if (w->HoldingItemType == t) return w->OnClicked();
        FAIL() << "not on sale";
    }
    int hooks() { return InventorySystem::Singleton->getItemCount(ItemType::Hook); }
};

TEST_F(ItemShopTest, SellsEveryOrdinaryKindInKindOrder) {
    // Fatal, because front() and back() below need a list that is not empty.
    ASSERT_EQ(ui().BuyableItems.size(), 32u);
    int prev = 0;
    for (const auto& w : ui().BuyableItems) {
        const int k = static_cast<int>(w->HoldingItemType);
        // Strictly greater, so a duplicate kind fails as well as a wrong order.
        EXPECT_GT(k, prev);
        prev = k;
        EXPECT_NE(w->HoldingItemType, ItemType::Barrel);
        EXPECT_NE(w->HoldingItemType, ItemType::FloatingWoodenBox);
        EXPECT_EQ(w->Num.text, "");
        EXPECT_FALSE(w->dragEnabled);
    }
    EXPECT_EQ(ui().BuyableItems.front()->HoldingItemType, ItemType::Plank);
    EXPECT_EQ(ui().BuyableItems.back()->HoldingItemType, ItemType::Bed);
}

TEST_F(ItemShopTest, BuyingThreeHooksTakesTheirPriceAndAddsThem) {
    // The sums below rest on this price: 3 * 24 = 72, and 100 - 72 = 28.
    ASSERT_EQ(ItemSystem::getGoldValue(ItemType::Hook), 24);
    setGold(100);
    const int before = hooks();
    select(ItemType::Hook);
    EXPECT_TRUE(ui().WindowItemShopInfo.active);
    EXPECT_EQ(ui().ItemShop_ItemName.text, "钩");
    EXPECT_EQ(ui().ItemShop_GoldTxt.text, "24 金币");
    ui().ItemShopIncreseAmount();
    ui().ItemShopIncreseAmount();
    EXPECT_EQ(ui().ItemShop_Amount.text, "3");
    EXPECT_EQ(ui().ItemShop_GoldTxt.text, "72 金币");
    ui().RequestBuyActualBuyableItem();
    EXPECT_EQ(gold(), 28);
    EXPECT_EQ(hooks(), before + 3);
    EXPECT_EQ(notification(), "您已经购买了\n钩(数量：3)。\n它现在在您的库存中！");

    // Too little gold: the purse says so and nothing changes.
    ui().RequestBuyActualBuyableItem();
    // The amount is still three after the purchase, so this costs 72 against the 28 left. Had it
    // gone back to one, 24 would have been enough.
    EXPECT_EQ(notification(), "金币不够！");
    EXPECT_EQ(gold(), 28);
    EXPECT_EQ(hooks(), before + 3);
}

TEST_F(ItemShopTest, AmountsStayWithinOneAndAMillion) {
    select(ItemType::Plank);
    const int unit = ItemSystem::getGoldValue(ItemType::Plank);
    struct Case {
        const char* typed;
        int amount;
        const char* field;
    };
    // The order matters, since the amount carries over: "abc" expects 1000000 because the row
    // before it left that value. The twenty-digit number is too large for 64 bits and must still
    // end at the upper limit.
    const Case cases[] = {
        {"5", 5, "5"},
        {"0", 1, "1"},
        {"-5", 1, "1"},
        {"2000000", 1000000, "1000000"},
        {"99999999999999999999", 1000000, "1000000"},
        {"abc", 1000000, "abc"},  // not a number: the amount stays
        {"12", 12, "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ui().OnItemAmountChangedFromUI(c.typed);
        EXPECT_EQ(ui().ItemShop_ItemAmount, c.amount);
        EXPECT_EQ(ui().ItemShop_Amount.text, c.field);
    }
    // The last row left the amount at 12.
    EXPECT_EQ(ui().ItemShop_GoldPrice, 12 * unit);
    ui().OnItemAmountChangedFromUI("1000000");
    EXPECT_EQ(ui().ItemShop_GoldTxt.text, std::to_string(1000000 * unit) + " 金币");
    ui().ItemShopIncreseAmount();
    EXPECT_EQ(ui().ItemShop_ItemAmount, 1000000);
    ui().OnItemAmountChangedFromUI("1");
    ui().ItemShopDecreseAmount();
    EXPECT_EQ(ui().ItemShop_ItemAmount, 1);
    // Choosing another item starts again at one.
    ui().OnItemAmountChangedFromUI("40");
    select(ItemType::Rope);
    EXPECT_EQ(ui().ItemShop_ItemAmount, 1);
    EXPECT_EQ(ui().ItemShop_Amount.text, "1");
}

TEST_F(ItemShopTest, TheScriptBuysThroughTheWindow) {
    // The tap selects one rope and "+" makes it two, so 50 gold has to cover two ropes.
    const std::string out = run("gold 50\ntap-item shop Rope\nitem-shop-amount +\nitem-shop-buy\ndump -\n");
    auto j = Json::parse(out);
    ASSERT_TRUE(j);
    const Json& shop = j->at("inventoryUi").at("itemShop");
    EXPECT_EQ(shop.at("selected").asString(), "Rope");
    EXPECT_EQ(shop.at("amount").asInt(), 2);
    EXPECT_EQ(InventorySystem::Singleton->getItemCount(ItemType::Rope), 2);
    EXPECT_TRUE(j->at("ui").at("windows").at("WindowItemShop").asBool());
}

}  // namespace
