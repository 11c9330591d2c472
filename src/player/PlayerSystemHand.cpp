// The item in hand: its model under the camera, the hint it brings, and the devices told of it.
#include "core/CoreGameplay.h"
#include "core/ports/Notices.h"
#include "core/ports/SharedGame.h"
#include "devices/BedScript.h"
#include "devices/Chest.h"
#include "devices/Cooker.h"
#include "devices/PalmBox.h"
#include "devices/SeedBox.h"
#include "devices/WaterPurifier.h"
#include "engine/Engine.h"
#include "engine/Tr.h"
#include "items/InventorySystem.h"
#include "items/ItemSystem.h"
#include "items/PlayerTexts.h"
#include "player/HookAndRod.h"
#include "player/PlayerSystem.h"
#include "sound/SoundSystem.h"

namespace {

void notify(const std::string& text) {
    ports::notices().showNotification(text);
}

SoundSystem* sound() {
    return SoundSystem::Singleton;
}

void show(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->setActive(on);
}

bool isPlaceableItem(ItemType it) {
    return ItemSystem::isPlaceable(it);
}
}  // namespace

// A null model is ignored, so a camera slot that holds no object needs no check by the caller.
void PlayerSystem::SetupViewMesh(GameObject* model) {
    if (!model) return;
    // The hand is drawn over the world: it neither casts nor catches shadows.
    for (MeshRenderer* r : model->getComponentsInChildren<MeshRenderer>(true)) {
        r->castShadows = false;
        r->viewModel = true;
    }
}

// ---------------------------------------------------------------------------------------------
// The item in hand

GameObject* PlayerSystem::modelForItem(ItemType it) const {
    // The three mugs share one model, and setMugState tells them apart by showing or hiding the
    // water. An item with no case here gives null, which setActiveItem takes as nothing to show,
    // not as a refusal.
    switch (it) {
        case ItemType::Hammer:
            return cam_hammer.get();
        case ItemType::Hook:
            return cam_hook.get();
        case ItemType::EmptyMug:
        case ItemType::SaltWaterMug:
        case ItemType::DrinkableWaterMug:
            return cam_mug.get();
        case ItemType::FishingRod:
            return cam_fishingRod.get();
        case ItemType::Spear:
            return cam_spear.get();
        case ItemType::Axe:
            return cam_axe.get();
        case ItemType::CodFish:
            return cam_fish.get();
        case ItemType::CookedCodFish:
            return cam_fish_cooked.get();
        case ItemType::TenchFish:
            return cam_fish2.get();
        case ItemType::CookedTenchFish:
            return cam_fish2_cooked.get();
        case ItemType::Potato:
            return cam_potato.get();
        case ItemType::CookedPotato:
            return cam_potato_cooked.get();
        case ItemType::Seeds:
            return cam_seeds.get();
        case ItemType::Crowbar:
            return cam_crowbar.get();
        case ItemType::Torch:
            return cam_torch.get();
        default:
            return nullptr;
    }
}

// The hook is told only when it is out and a different item is asked for; choosing the hook again
// stays silent. The check has to come before setActiveItem, which may overwrite activeItem. The
// change itself is then refused there by the same isBusy() test.
void PlayerSystem::chooseActiveItem(ItemType it) {
    if (activeItem == ItemType::Hook && isBusy() && it != activeItem)
        if (HookAndRod* h = hookAndRod()) h->tellHookIsOut();
    setActiveItem(it, true);
}

// Switches the hand in a fixed order: drop the preview, refuse if busy or not owned, hide the old
// model, show the new one, record the item, then tell the listeners. Callers must update the
// inventory first: a full mug that has not been added yet would be refused. Pass false for
// bShowNotif to leave the current notification alone.
void PlayerSystem::setActiveItem(ItemType it, bool bShowNotif) {
    // A preview goes even when the change is refused.
    if (GameObject* c = creatingObject.get()) Destroy(c);
    creatingObject.reset();

    if (isBusy()) return;
    if (it != ItemType::None) {
        const InventorySlot* slot =
            InventorySystem::Singleton ? InventorySystem::Singleton->findSlot(it) : nullptr;
        // A slot with a count of 0 is as good as no slot. The refusal comes before hideAllStuff,
        // so the item held so far stays in hand with its model.
        if (!slot || slot->count < 1) return;
        hideAllStuff();
        if (GameObject* m = modelForItem(it)) m->setActive(true);
        // The shared mug model keeps its water as the last mug left it, so both the empty and the
        // full case must set it.
        if (it == ItemType::EmptyMug) setMugState(false);
        if (it == ItemType::SaltWaterMug || it == ItemType::DrinkableWaterMug) setMugState(true);
        if (isPlaceableItem(it)) setupCreatingObject(placeTemplateFor(it));
    } else {
        hideAllStuff();
    }
    // hideAllStuff has just cleared activeItem to None, so the new item can only be recorded after
    // it. Until this line, the code called above sees an empty hand.
    activeItem = it;
    hookState = HookState::InHand;

    // Devices show or hide their labels by the item in hand. A device's answer may change the
    // hand again (taking food), so the registry is walked over a copy.
    const std::vector<Ref<GameObject>> placed = createdObjects;
    for (const Ref<GameObject>& r : placed) {
        GameObject* o = r.get();
        if (!o) continue;
        // activeItem is passed rather than the parameter: if one device's answer changes the hand
        // through a nested call, the devices after it hear of the item now held. The listeners
        // below the loop read it afresh for the same reason.
        if (Cooker* c = o->getComponent<Cooker>()) c->onPlayerItemInHand(activeItem);
        if (SeedBox* sb = o->getComponent<SeedBox>()) sb->onPlayerItemInHand(activeItem);
        if (WaterPurifier* wp = o->getComponent<WaterPurifier>()) wp->onPlayerItemInHand(activeItem);
        if (PalmBox* pb = o->getComponent<PalmBox>()) pb->onPlayerItemInHand(activeItem);
    }

    if (CoreGameplay::Singleton) CoreGameplay::Singleton->SendToAll_OnChangedActiveItem();
    if (sound()) sound()->OnChangedActiveItem();
    ports::sharedGame().onChangedActiveItem(activeItem);
    // The hint comes last and follows activeItem. For None, or an item without a text, passing
    // true hides whatever notification is on screen.
    if (bShowNotif) showHintForActiveItem();
}

// Refreshes the labels when a device has changed but the hand has not. Unlike setActiveItem it
// walks createdObjects itself, not a copy, so a relabel must not add or remove placed objects.
// Chests and beds are included here, and their labels do not depend on the item.
void PlayerSystem::relabelDevices() {
    for (const Ref<GameObject>& r : createdObjects) {
        GameObject* o = r.get();
        if (!o) continue;
        if (Cooker* c = o->getComponent<Cooker>()) c->relabel(activeItem);
        if (SeedBox* sb = o->getComponent<SeedBox>()) sb->relabel(activeItem);
        if (WaterPurifier* wp = o->getComponent<WaterPurifier>()) wp->relabel(activeItem);
        if (PalmBox* pb = o->getComponent<PalmBox>()) pb->relabel(activeItem);
        if (Chest* c = o->getComponent<Chest>()) c->relabel();
        if (BedScript* b = o->getComponent<BedScript>()) b->relabel();
    }
}

// Clears the hand without telling devices or listeners; that is left to setActiveItem. It sets
// activeItem to None, so a caller that still needs the old item must save it first.
void PlayerSystem::hideAllStuff() {
    ports::notices().setHoldCircle(0.f);
    activeItem = ItemType::None;
    hookState = HookState::InHand;
    if (HookAndRod* h = hookAndRod()) h->hideAll();
    // These are the same fifteen models that modelForItem can return. A new one must be added in
    // both places, or it stays visible under the camera after the next switch.
    for (const Ref<GameObject>* m :
         {&cam_hook, &cam_spear, &cam_mug, &cam_fishingRod, &cam_fish, &cam_fish_cooked, &cam_potato,
          &cam_potato_cooked, &cam_fish2, &cam_fish2_cooked, &cam_axe, &cam_hammer, &cam_seeds, &cam_crowbar,
          &cam_torch})
        show(*m, false);
    // Null gives the last highlighted object its own colour back, so nothing stays dark once the
    // axe is put away.
    setAxeHighLight(nullptr);
}

// For use after the inventory may have shrunk. It goes through setActiveItem so the devices hear
// of the empty hand, and without a hint so the current notification stays. A missing inventory
// counts as not having the item.
void PlayerSystem::removeItemFromHandIfNotPresentInInventory() {
    if (activeItem == ItemType::None) return;
    const InventorySlot* slot =
        InventorySystem::Singleton ? InventorySystem::Singleton->findSlot(activeItem) : nullptr;
    if (!slot || slot->count <= 0) setActiveItem(ItemType::None, false);
}

// The water is found by the child name "mug_water"; if the model's child is renamed, the mug keeps
// one look and no error is raised.
void PlayerSystem::setMugState(bool full) {
    if (GameObject* mug = cam_mug.get())
        if (Transform* water = mug->transform().find("mug_water")) water->gameObject()->setActive(full);
}

void PlayerSystem::showHintForActiveItem() {
    std::string hint;
    switch (activeItem) {
        case ItemType::Scrap:
            hint = tr("进入手工菜单，\n从这个废料中制作一些有用的东西。");
            break;
        case ItemType::Hammer:
            hint = tr("用这个来扩展你的木筏。\n环顾四周，找一个适合建筑的地方。");
            break;
        case ItemType::Hook:
            // A language resource may have replaced the text: without an entry it shows as it is.
            hint = tr(PlayerTexts::hint_hook.c_str());
            break;
        case ItemType::EmptyMug:
            hint = tr("走近大海，\n按USE将杯子装满盐水。");
            break;
        case ItemType::FishingRod:
            hint = tr("按“使用”开始钓鱼并等待鱼，\n然后再次按“使用”捕捉鱼。");
            break;
        case ItemType::WaterPurifier:
            hint = tr("把它建在某个地方，\n然后开始用它来净化盐水。");
            break;
        case ItemType::Cooker:
            hint = tr("把它建在某个地方，\n然后开始用它烹饪土豆和鱼。");
            break;
        case ItemType::Axe:
            hint = tr("用它摧毁木筏碎片或收割棕榈树。");
            break;
        case ItemType::SaltWaterMug:
            // The text depends on the raft: with a purifier already placed it sends the player
            // there, otherwise it says to build one first. Raw food and seeds choose their hints
            // the same way.
            hint = isObjectOnRaft(ItemType::WaterPurifier) ? tr("去净水器那里，\n用它使水可以饮用。")
                                                           : tr("制作净水器，\n并使用它使这种水可以饮用。");
            break;
        case ItemType::CodFish:
        case ItemType::Potato:
        case ItemType::TenchFish:
            hint = isObjectOnRaft(ItemType::Cooker) ? tr("生吃或用炊具烹饪。\n熟食给你更多的生命。")
                                                    : tr("生吃或者用手工烹饪。\n熟食给你更多的生命。");
            break;
        case ItemType::CookedCodFish:
        case ItemType::CookedTenchFish:
            hint = tr("按下使用它的熟鱼，\n恢复您的饥饿和健康。");
            break;
        case ItemType::CookedPotato:
            hint = tr("按下使用煮熟的土豆，\n恢复你的饥饿和健康。");
            break;
        case ItemType::Seeds:
            hint = isObjectOnRaft(ItemType::PalmBox)
                       ? tr("用大的棕榈盒子种植棕榈籽。\n然后等到它长大，用斧头砍下来。")
                       : tr("制作一个大的棕榈盒子，\n用那里的种子种植棕榈树。");
            break;
        case ItemType::PalmBox:
            hint = tr("把它建在某处，\n然后用棕榈籽种植棕榈。\n等到它准备好了，然后用斧头砍下手掌。");
            break;
        default:
            break;
    }
    // No text means the old hint is taken down, so advice about the previous item does not linger.
    if (hint.empty())
        ports::notices().hideNotification();
    else
        notify(hint);
}

// For use after one of a stack was spent. With 3 potatoes and one planted, 2 are left and the
// potato is set again; with 1 it drops to 0 and the hand is emptied. Setting the same item again
// is not wasted: it runs the whole of setActiveItem, so the devices are told once more.
void PlayerSystem::keepOrEmptyHand(ItemType it) {
    const InventorySlot* slot =
        InventorySystem::Singleton ? InventorySystem::Singleton->findSlot(it) : nullptr;
    setActiveItem(slot && slot->count >= 1 ? it : ItemType::None, false);
}
