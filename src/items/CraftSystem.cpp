/*
 * Looks up recipes and turns materials into one finished item. A fixed table is copied into defs
 * by Init, and canCraft and craft_item search that copy, so before Init nothing can be crafted,
 * while the static lookups already work. craft_item settles the recipe, the inventory and the
 * price in that order, each failure returning before anything is taken, and only then pays and
 * adds the item through InventorySystem.
 */
#include "items/CraftSystem.h"

#include "engine/Engine.h"
#include "engine/Tr.h"
#include "items/InventorySystem.h"
#include "items/ItemLinks.h"

CraftSystem::~CraftSystem() = default;

// Built on the first call and kept for the rest of the program, so pointers from findStandardDef
// stay valid. The two inner lists pair by position: Chest costs 1 Rope, 8 Plank, 4 Nails and 4
// Scrap.
const std::vector<CraftableDef>& CraftSystem::standardDefs() {
    static const std::vector<CraftableDef> table = {
        {ItemType::Rope, {ItemType::Leaves}, {2}},
        {ItemType::EmptyMug, {ItemType::Scrap}, {2}},
        {ItemType::FishingRod, {ItemType::Rope, ItemType::Plank, ItemType::Scrap}, {2, 2, 1}},
        {ItemType::WaterPurifier, {ItemType::Rope, ItemType::Plank, ItemType::Scrap}, {1, 1, 3}},
        {ItemType::Cooker, {ItemType::Rope, ItemType::Plank, ItemType::Scrap}, {1, 2, 4}},
        {ItemType::Axe, {ItemType::Rope, ItemType::Plank, ItemType::Scrap}, {2, 2, 4}},
        {ItemType::SeedPot, {ItemType::Rope, ItemType::Plank, ItemType::Scrap}, {1, 4, 1}},
        {ItemType::Hook, {ItemType::Rope, ItemType::Plank, ItemType::Scrap}, {2, 1, 2}},
        {ItemType::Spear, {ItemType::Rope, ItemType::Plank, ItemType::Scrap}, {1, 3, 3}},
        {ItemType::Hammer, {ItemType::Rope, ItemType::Plank, ItemType::Scrap}, {2, 2, 2}},
        {ItemType::PalmBox, {ItemType::Rope, ItemType::Plank, ItemType::Scrap}, {2, 8, 2}},
        {ItemType::Crowbar, {ItemType::Rope, ItemType::Plank, ItemType::Scrap}, {1, 1, 8}},
        {ItemType::Nails, {ItemType::Scrap}, {2}},
        {ItemType::Torch, {ItemType::Rope, ItemType::Plank}, {2, 8}},
        {ItemType::Table, {ItemType::Rope, ItemType::Plank, ItemType::Nails}, {1, 20, 8}},
        {ItemType::Chair, {ItemType::Rope, ItemType::Plank, ItemType::Nails}, {1, 10, 4}},
        {ItemType::Bench, {ItemType::Rope, ItemType::Plank, ItemType::Nails}, {1, 10, 4}},
        {ItemType::StandingTorch,
         {ItemType::Rope, ItemType::Plank, ItemType::Nails, ItemType::Scrap},
         {1, 8, 3, 4}},
        {ItemType::Chest, {ItemType::Rope, ItemType::Plank, ItemType::Nails, ItemType::Scrap}, {1, 8, 4, 4}},
        {ItemType::Bed, {ItemType::Rope, ItemType::Plank, ItemType::Nails}, {2, 16, 8}},
    };
    return table;
}

const CraftableDef* CraftSystem::findStandardDef(ItemType t) {
    for (const CraftableDef& d : standardDefs())
        if (d.createdType == t) return &d;
    return nullptr;
}

void CraftSystem::Init() {
    Singleton = this;
    IsLoaded = true;
    defs = standardDefs();
}

// The first match wins, and the pointer leads into defs, so it must not be kept across a change to
// that list.
const CraftableDef* CraftSystem::findDefForItem(ItemType t) const {
    for (const CraftableDef& d : defs)
        if (d.createdType == t) return &d;
    return nullptr;
}

bool CraftSystem::canCraft(ItemType t) const {
    const CraftableDef* d = findDefForItem(t);
    return d && InventorySystem::Singleton && InventorySystem::Singleton->canBuy(*d);
}

bool CraftSystem::craft_item(ItemType t) {
    const CraftableDef* d = findDefForItem(t);
    if (!d) {
        itemlinks::showNotification(tr("物品类型：{item}不可制作。", {{"item", itemlinks::messageName(t)}}));
        return false;
    }
    InventorySystem* inv = InventorySystem::Singleton;
    if (!inv) {
        debugLog().debug("CraftSystem: no inventory to craft from");
        return false;
    }
    // This check has to come before takeFunds, which subtracts the full price unconditionally:
    // with 1 Leaves held, paying for a Rope (2 Leaves) would leave the slot at -1.
    if (!inv->canBuy(*d)) {
        itemlinks::showNotification(tr("合成失败：{item}。\n {need}", {{"item", itemlinks::messageName(t)},
                                                                       {"need", inv->formatNeedString(*d)}}));
        return false;
    }
    // Copied out so that nothing below reads through d once the inventory calls have run their
    // hooks.
    const ItemType made = d->createdType;
    inv->takeFunds(*d);
    inv->addItem(made, 1, false);
    // The names are whole words of the language shown: nothing to space out.
    itemlinks::showNotification(
        tr("成功制作 {item}\n您可以在您的库存中找到它。", {{"item", itemlinks::messageName(made)}}));
    // Reported on every successful craft, not just the first.
    itemlinks::reportAchievement(itemlinks::Achievement::CraftYourFirstItem);
    return true;
}
