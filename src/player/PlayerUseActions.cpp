// The use button on food and water: filling and drinking the mug, eating, cooking, planting.
#include "player/PlayerUseActions.h"

#include "core/ports/Notices.h"
#include "devices/Cooker.h"
#include "devices/PalmBox.h"
#include "devices/SeedBox.h"
#include "devices/WaterPurifier.h"
#include "engine/Engine.h"
#include "engine/Tr.h"
#include "items/InventorySystem.h"
#include "items/ItemSystem.h"
#include "player/HookAndRod.h"
#include "player/PlayerLifeFunctionsSystem.h"
#include "player/PlayerSystem.h"

namespace {

void notify(const std::string& text) {
    ports::notices().showNotification(text);
}

bool isPlaceableItem(ItemType it) {
    return ItemSystem::isPlaceable(it);
}
}  // namespace

// Must also be called when press is false: the spear needs those calls to finish its thrust, and
// the hook, the rod and placing run without looking at press at all. The food and mug handlers
// return at once in that case. An item with no case here does nothing unless it is placeable.
void PlayerUseActions::dispatchUse(PlayerSystem& ps, bool press) {
    switch (ps.activeItem) {
        case ItemType::EmptyMug:
            useEmptyMug(ps, press);
            break;
        case ItemType::SaltWaterMug:
            useSaltWaterMug(ps, press);
            break;
        case ItemType::DrinkableWaterMug:
            useDrinkableWater(ps, press);
            break;
        case ItemType::CodFish:
        case ItemType::TenchFish:
            useRawFish(ps, press);
            break;
        case ItemType::CookedCodFish:
        case ItemType::CookedTenchFish:
        case ItemType::CookedPotato:
            useCookedFood(ps, press);
            break;
        case ItemType::Potato:
            usePotato(ps, press);
            break;
        case ItemType::Seeds:
            useSeeds(ps, press);
            break;
        case ItemType::Spear:
            ps.updateSpear(press);
            break;
        case ItemType::Hook:
        case ItemType::FishingRod:
            if (HookAndRod* h = ps.hookAndRod()) h->frameStep();
            break;
        default:
            if (isPlaceableItem(ps.activeItem)) ps.updatePlacing();
            break;
    }
}

void PlayerUseActions::useEmptyMug(PlayerSystem& ps, bool press) {
    if (!press) return;
    if (!ps.isLookingAtWater()) {
        notify(tr("你必须在水边把杯子装满。\n靠近木筏边缘，将杯子装满水。"));
        return;
    }
    InventorySystem* inv = InventorySystem::Singleton;
    // takeFunds returns how many it really took. Below 1 there was no empty mug to fill, and
    // adding a full one would create a mug from nothing.
    if (!inv || inv->takeFunds(ItemType::EmptyMug, 1) < 1) return;
    // The full mug must be in the inventory before the hand switches to it, since setActiveItem
    // refuses an item without a filled slot.
    inv->addItem(ItemType::SaltWaterMug, 1, false);
    ps.setActiveItem(ItemType::SaltWaterMug, false);
    notify(tr("你把杯子装满了盐水。\n用净水器来获得淡水。"));
}

void PlayerUseActions::useSaltWaterMug(PlayerSystem& ps, bool press) {
    if (!press) return;
    GameObject* aimed = ps.checkLookAtUseable();
    // Aiming at no device at all is passed over silently; only a wrong device brings a message.
    if (!aimed) return;
    // The ray may hit a collider on a part of the purifier, so the component is looked for up the
    // parents.
    WaterPurifier* wp = aimed->getComponentInParent<WaterPurifier>();
    if (!wp) {
        notify(tr("您只能在净水器上使用一大杯盐水。"));
        return;
    }
    // Busy and ready purifiers refuse before anything is taken, so the player keeps the salt
    // water.
    if (wp->state == WaterPurifierState::Purifying) {
        notify(tr("这个净水器很忙。\n您已经为其提供了一杯盐水。"));
    } else if (wp->state == WaterPurifierState::Ready) {
        notify(tr("这个净水器准备好了。\n你应该先拿一大杯水。"));
    } else if (wp->state == WaterPurifierState::Empty) {
        InventorySystem* inv = InventorySystem::Singleton;
        // Only a mug actually handed over starts the purifier.
        if (!inv || inv->takeFunds(ItemType::SaltWaterMug, 1) < 1) return;
        wp->startPurifier(true);
        notify(tr("你已经启动了净水器。\n等到它准备好了，\n然后喝可饮用的水。"));
        // The hand is emptied after the start, so the devices are told once the purifier has been
        // set going. No empty mug is given back at this point.
        ps.setActiveItem(ItemType::None, false);
    }
}

void PlayerUseActions::useDrinkableWater(PlayerSystem& ps, bool press) {
    if (!press) return;
    if (PlayerLifeFunctionsSystem::Singleton)
        PlayerLifeFunctionsSystem::Singleton->onItemEaten(ItemType::DrinkableWaterMug);
    notify(tr("你已经喝了可饮用的水。"));
    if (InventorySystem* inv = InventorySystem::Singleton) {
        inv->takeFunds(ItemType::DrinkableWaterMug, 1);
        // The empty mug has to be added before setActiveItem asks for it below, or the change
        // would be refused.
        inv->addItem(ItemType::EmptyMug, 1, false);
    }
    ps.setActiveItem(ItemType::EmptyMug, false);
}

// One press either cooks or eats, never both. Any hit from checkLookAtUseable, which reaches 100
// units, rules out eating: a cooker is tried and another device only brings a message. The fish is
// eaten raw only when nothing is aimed at.
void PlayerUseActions::useRawFish(PlayerSystem& ps, bool press) {
    if (!press) return;
    const ItemType fish = ps.activeItem;
    if (GameObject* aimed = ps.checkLookAtUseable()) {
        Cooker* cooker = aimed->getComponentInParent<Cooker>();
        if (!cooker)
            notify(tr("你只能在炊具上用鱼。"));
        else if (useOnCooker(cooker, fish)) {
            // Emptying the hand with its hint hides the notification again while more is left.
            const InventorySlot* slot =
                InventorySystem::Singleton ? InventorySystem::Singleton->findSlot(fish) : nullptr;
            // With 3 fish and one put on, 2 are left, so the flag is true; None has no hint, and
            // the cooking message is hidden. With the last fish the flag is false and the message
            // stays. Either way the hand ends up empty, unlike with potatoes.
            ps.setActiveItem(ItemType::None, slot && slot->count >= 1);
        }
        return;
    }
    if (PlayerLifeFunctionsSystem::Singleton) PlayerLifeFunctionsSystem::Singleton->onItemEaten(fish);
    notify(fish == ItemType::CodFish ? tr("你吃了生鳕鱼。") : tr("你吃了生丹奇鱼。"));
    if (InventorySystem::Singleton) InventorySystem::Singleton->takeFunds(fish, 1);
    // Eating empties the hand even when more fish are left, so the next one must be chosen again.
    ps.setActiveItem(ItemType::None, false);
}

// There is no look ray here: cooked food is eaten even while facing a cooker. The last branch of
// the text takes whatever is not a fish, so another cooked food sent here by dispatchUse would
// need its own text.
void PlayerUseActions::useCookedFood(PlayerSystem& ps, bool press) {
    if (!press) return;
    const ItemType food = ps.activeItem;
    if (PlayerLifeFunctionsSystem::Singleton) PlayerLifeFunctionsSystem::Singleton->onItemEaten(food);
    if (food == ItemType::CookedCodFish)
        notify(tr("你吃了煮熟的鳕鱼。"));
    else if (food == ItemType::CookedTenchFish)
        notify(tr("你吃了煮熟的丹奇鱼。"));
    else
        notify(tr("你吃过煮熟的土豆。"));
    if (InventorySystem::Singleton) InventorySystem::Singleton->takeFunds(food, 1);
    ps.setActiveItem(ItemType::None, false);
}

// A potato has three uses, tried in this order: cook it, plant it in a seed box, or eat it raw
// when no device is aimed at. Facing any other device gives a message and costs nothing.
void PlayerUseActions::usePotato(PlayerSystem& ps, bool press) {
    if (!press) return;
    if (GameObject* aimed = ps.checkLookAtUseable()) {
        if (Cooker* cooker = aimed->getComponentInParent<Cooker>()) {
            // Only a cooker that accepted the potato changes the hand; after a refusal it is left
            // as it was.
            if (useOnCooker(cooker, ItemType::Potato)) ps.keepOrEmptyHand(ItemType::Potato);
        } else if (SeedBox* sb = aimed->getComponentInParent<SeedBox>()) {
            // Free slots are checked before the potato is taken, so a full box does not use one
            // up.
            if (sb->getFreeSlots() <= 0) {
                notify(tr("这个种子盆满了。"));
                return;
            }
            InventorySystem* inv = InventorySystem::Singleton;
            // Paying comes before planting, so a seed is added only for a potato that really left
            // the inventory.
            if (!inv || inv->takeFunds(ItemType::Potato, 1) < 1) return;
            sb->addSeed(ItemType::Potato, true);
            notify(tr("你已经种了马铃薯。\n等到它长大。。。"));
            ps.keepOrEmptyHand(ItemType::Potato);
        } else {
            notify(tr("你只能在炊具或种子盆上使用土豆。"));
        }
        return;
    }
    if (PlayerLifeFunctionsSystem::Singleton)
        PlayerLifeFunctionsSystem::Singleton->onItemEaten(ItemType::Potato);
    notify(tr("你吃了生土豆。"));
    if (InventorySystem::Singleton) InventorySystem::Singleton->takeFunds(ItemType::Potato, 1);
    ps.setActiveItem(ItemType::None, false);
}

// The cooker must not be null; both callers check that first. True means one food was taken and
// cooking has begun, and the callers change the hand only then. On false the inventory is
// unchanged.
bool PlayerUseActions::useOnCooker(Cooker* cooker, ItemType food) {
    if (cooker->state == CookerState::Cooking) {
        notify(tr("这个炊具很忙。\n您已经为其提供了生食。"));
        return false;
    }
    if (cooker->state == CookerState::Ready) {
        notify(tr("这个炊具准备好了。\n你应该先吃熟的食物。"));
        return false;
    }
    if (cooker->state != CookerState::Empty) return false;
    InventorySystem* inv = InventorySystem::Singleton;
    if (!inv || inv->takeFunds(food, 1) < 1) return false;
    cooker->startCooking(food, true);
    notify(tr("你已经开始做饭了。"));
    return true;
}

void PlayerUseActions::useSeeds(PlayerSystem& ps, bool press) {
    if (!press) return;
    GameObject* aimed = ps.checkLookAtUseable();
    if (!aimed) return;
    if (PalmBox* pb = aimed->getComponent<PalmBox>()) {
        // Only an empty box takes a seed, so the other states leave the seeds in hand and just
        // explain why. Any state besides Empty and Growing is treated as a grown tree.
        if (pb->state == PalmBoxState::Empty) {
            pb->startGrowing(true);
            notify(tr("你已经种下了这棵树。\n等到它长大。。。"));
            if (InventorySystem::Singleton) InventorySystem::Singleton->takeFunds(ItemType::Seeds, 1);
            ps.setActiveItem(ItemType::None, false);
        } else if (pb->state == PalmBoxState::Growing) {
            notify(tr("已经种了一棵正在生长的树。"));
        } else {
            notify(tr("已经有一棵完全长大的树。 \n先用斧头砍吧。。"));
        }
        return;
    }
    // Palm seeds do not grow in the small potato box.
    if (aimed->getComponentInParent<SeedBox>()) {
        notify(tr("这个种子盆已满。"));
        return;
    }
    notify(tr("您只能在大种子盆上使用种子。"));
}
