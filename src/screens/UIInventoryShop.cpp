// The item shop: every ordinary item kind for gold, an amount and its price.
#include <algorithm>
#include <cctype>
#include <limits>

#include "core/AdvertBridge.h"
#include "engine/Tr.h"
#include "items/InventorySystem.h"
#include "items/ItemSystem.h"
#include "score/PurseAndDate.h"
#include "screens/UIGamePlayMain.h"
#include "screens/UIInventory.h"

// Takes optional spaces around the text, one optional sign and then digits alone. out is written
// just on success: " 7 " gives 7 and "-3" gives -3, while "", "+" and "1.5" return false and leave
// the caller's value as it was.
bool UIInventory::parseWholeNumber(const std::string& text, long long& out) {
    size_t i = 0, n = text.size();
    // The cast matters because isspace is undefined for a negative char, which a byte of UTF-8
    // text can be.
    while (i < n && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    while (n > i && std::isspace(static_cast<unsigned char>(text[n - 1])))
        --n;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i >= n) return false;
    long long v = 0;
    // Below this cap v * 10 + 9 still fits in 64 bits. Once v reaches it, further digits are
    // checked but no longer added.
    constexpr long long kCap = std::numeric_limits<long long>::max() / 10 - 10;
    for (; i < n; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        // Longer numbers than anything the fields allow stay huge instead of wrapping round.
        if (v < kCap) v = v * 10 + (c - '0');
    }
    out = negative ? -v : v;
    return true;
}

void UIInventory::InitItemShop() {
    // Emptied first, so a second call rebuilds the list instead of doubling it.
    BuyableItems.clear();
    for (int k = 1; k <= 34; ++k) {
        const auto t = static_cast<ItemType>(k);
        if (t == ItemType::Barrel || t == ItemType::FloatingWoodenBox) continue;
        auto w = makeWidget(ItemInfoBoxType::BuyableItem, t, 1.f, false, true);
        w->UpdateData();
        BuyableItems.push_back(std::move(w));
    }
}

void UIInventory::ShowItemShop() {
    // A repeated call stops here, so it neither asks for another advert nor runs HideAllWindows on
    // the open shop.
    if (IsItemShopVisible) return;
    // Runs before the play-mode check, so it takes effect even when the shop is then refused, and
    // before the flags below are set.
    HideAllWindows();
    if (!inPlayMode()) return;
    ADSS::Get()->ShowAD_ItemShop();
    WindowItemShop.active = true;
    IsItemShopVisible = true;
    showHud(false);
}

void UIInventory::HideItemShop() {
    WindowItemShop.active = false;
    IsItemShopVisible = false;
    showHud(true);
}

void UIInventory::ToggleItemShop() {
    if (IsItemShopVisible)
        HideItemShop();
    else
        ShowItemShop();
}

void UIInventory::OnSelectedBuyableItem(ItemInfoBox* item) {
    if (!item) return;
    ItemShop_SelectedItemType = item->HoldingItemType;
    // The chosen type and the amount must be set before UpdateBuyableInfo, which works out the
    // price from both.
    ItemShop_ItemAmount = 1;
    WindowItemShopInfo.active = true;
    ItemShop_ItemName.text = item->Name.text;
    ItemShop_ItemDesc.text = item->Desc;
    UpdateBuyableInfo();
}

void UIInventory::UpdateBuyableInfo() {
    ItemShop_Amount.text = std::to_string(ItemShop_ItemAmount);
    // At most 1,000,000 of a kind; the price is held in 64 bits on the way so it cannot wrap.
    const long long price =
        static_cast<long long>(ItemSystem::getGoldValue(ItemShop_SelectedItemType)) * ItemShop_ItemAmount;
    // Held at the largest int: 1,000,000 pieces at 3,000 gold come to 3,000,000,000 and are stored
    // as 2,147,483,647.
    ItemShop_GoldPrice = static_cast<int>(std::min<long long>(price, std::numeric_limits<int>::max()));
    ItemShop_GoldTxt.text = trn("{n} 金币", ItemShop_GoldPrice);
}

void UIInventory::ItemShopIncreseAmount() {
    ItemShop_ItemAmount = ValidateItemAmountNum(ItemShop_ItemAmount + 1);
    UpdateBuyableInfo();
}

void UIInventory::ItemShopDecreseAmount() {
    // At an amount of 1 this gives 0, which the clamp turns back into 1.
    ItemShop_ItemAmount = ValidateItemAmountNum(ItemShop_ItemAmount - 1);
    UpdateBuyableInfo();
}

void UIInventory::OnItemAmountChangedFromUI(const std::string& newAmount) {
    long long v = 0;
    if (!parseWholeNumber(newAmount, v)) {
        // Text that is no number, such as an emptied field, stays as typed; the last good amount
        // and its price remain in force.
        ItemShop_Amount.text = newAmount;
        return;
    }
    // Clamped while still 64 bits wide, since casting a huge number first could yield an unrelated
    // int. "0" and "-5" both become 1, and UpdateBuyableInfo writes the corrected number back into
    // the field.
    ItemShop_ItemAmount = static_cast<int>(std::clamp<long long>(v, 1, kMaxMoveAmount));
    UpdateBuyableInfo();
}

int UIInventory::ValidateItemAmountNum(int amount) {
    return std::clamp(amount, 1, kMaxMoveAmount);
}

void UIInventory::RequestBuyActualBuyableItem() {
    if (ItemShop_ItemAmount == 0) return;
    // Nothing chosen yet: there is nothing to sell (and None is no item).
    if (ItemShop_SelectedItemType == ItemType::None) return;
    // Works the price out again, so the gold taken matches the type and amount handed over below.
    UpdateBuyableInfo();
    // Payment comes before the goods: a refusal ends the purchase with no item added.
    if (!Main::TryTakeGold(ItemShop_GoldPrice)) return;
    if (InventorySystem::Singleton)
        InventorySystem::Singleton->addItem(ItemShop_SelectedItemType, ItemShop_ItemAmount);
    UIGamePlayMain::API_ShowNotification(tr("您已经购买了\n{item}(数量：{n})。\n它现在在您的库存中！",
                                            {{"item", ItemShop_ItemName.text}, {"n", ItemShop_ItemAmount}}));
}
