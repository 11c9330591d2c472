#include "player/PlayerSystem.h"

#include "building/BuildSystem.h"
#include "building/Buildable.h"
#include "core/CoreGameplay.h"
#include "core/ports/InputState.h"
#include "core/ports/MapState.h"
#include "core/ports/MeleeTarget.h"
#include "core/ports/Notices.h"
#include "core/ports/SharedGame.h"
#include "devices/Cooker.h"
#include "devices/PalmBox.h"
#include "devices/SeedBox.h"
#include "devices/WaterPurifier.h"
#include "engine/Engine.h"
#include "items/InventorySystem.h"
#include "items/ItemSystem.h"
#include "items/PlayerTexts.h"
#include "player/HookAndRod.h"
#include "player/PlayerHand.h"
#include "player/PlayerLifeFunctionsSystem.h"
#include "player/PlayerMovement.h"
#include "score/PurseAndDate.h"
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

PlayerSystem::~PlayerSystem() = default;

void PlayerSystem::SetupViewMesh(GameObject* model) {
    if (!model) return;
    // The hand is drawn over the world: it neither casts nor catches shadows.
    for (MeshRenderer* r : model->getComponentsInChildren<MeshRenderer>(true)) {
        r->castShadows = false;
        r->viewModel = true;
    }
}

void PlayerSystem::Init() {
    Singleton = this;
    PlayerHand::install();
    IsLoaded = true;
    if (HookAndRod* h = hookAndRod()) show(h->fishingRodFloater, false);
    for (const Ref<GameObject>* m :
         {&cam_hook, &cam_spear, &cam_mug, &cam_fishingRod, &cam_fish, &cam_fish_cooked, &cam_potato,
          &cam_potato_cooked, &cam_fish2, &cam_fish2_cooked, &cam_axe, &cam_hammer, &cam_seeds, &cam_crowbar,
          &cam_torch}) {
        show(*m, false);
        SetupViewMesh(m->get());
    }
    if (!pm) pm.reset(scene().findObjectOfType<PlayerMovement>(true));
}

// ---------------------------------------------------------------------------------------------
// The item in hand

GameObject* PlayerSystem::modelForItem(ItemType it) const {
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

void PlayerSystem::setActiveItem(ItemType it, bool bShowNotif) {
    // A preview goes even when the change is refused.
    if (GameObject* c = creatingObject.get()) Destroy(c);
    creatingObject.reset();

    if (isBusy()) return;
    if (it != ItemType::None) {
        const InventorySlot* slot =
            InventorySystem::Singleton ? InventorySystem::Singleton->findSlot(it) : nullptr;
        if (!slot || slot->count < 1) return;
        hideAllStuff();
        if (GameObject* m = modelForItem(it)) m->setActive(true);
        if (it == ItemType::EmptyMug) setMugState(false);
        if (it == ItemType::SaltWaterMug || it == ItemType::DrinkableWaterMug) setMugState(true);
        if (isPlaceableItem(it)) setupCreatingObject(placeTemplateFor(it));
    } else {
        hideAllStuff();
    }
    activeItem = it;
    hookState = HookState::InHand;

    // Devices show or hide their labels by the item in hand. A device's answer may change the
    // hand again (taking food), so the registry is walked over a copy.
    const std::vector<Ref<GameObject>> placed = createdObjects;
    for (const Ref<GameObject>& r : placed) {
        GameObject* o = r.get();
        if (!o) continue;
        if (Cooker* c = o->getComponent<Cooker>()) c->onPlayerItemInHand(activeItem);
        if (SeedBox* sb = o->getComponent<SeedBox>()) sb->onPlayerItemInHand(activeItem);
        if (WaterPurifier* wp = o->getComponent<WaterPurifier>()) wp->onPlayerItemInHand(activeItem);
        if (PalmBox* pb = o->getComponent<PalmBox>()) pb->onPlayerItemInHand(activeItem);
    }

    if (CoreGameplay::Singleton) CoreGameplay::Singleton->SendToAll_OnChangedActiveItem();
    if (sound()) sound()->OnChangedActiveItem();
    ports::sharedGame().onChangedActiveItem(activeItem);
    if (bShowNotif) showHintForActiveItem();
}

void PlayerSystem::hideAllStuff() {
    ports::notices().setHoldCircle(0.f);
    activeItem = ItemType::None;
    hookState = HookState::InHand;
    if (HookAndRod* h = hookAndRod()) h->hideAll();
    for (const Ref<GameObject>* m :
         {&cam_hook, &cam_spear, &cam_mug, &cam_fishingRod, &cam_fish, &cam_fish_cooked, &cam_potato,
          &cam_potato_cooked, &cam_fish2, &cam_fish2_cooked, &cam_axe, &cam_hammer, &cam_seeds, &cam_crowbar,
          &cam_torch})
        show(*m, false);
    setAxeHighLight(nullptr);
}

void PlayerSystem::removeItemFromHandIfNotPresentInInventory() {
    if (activeItem == ItemType::None) return;
    const InventorySlot* slot =
        InventorySystem::Singleton ? InventorySystem::Singleton->findSlot(activeItem) : nullptr;
    if (!slot || slot->count <= 0) setActiveItem(ItemType::None, false);
}

void PlayerSystem::setMugState(bool full) {
    if (GameObject* mug = cam_mug.get())
        if (Transform* water = mug->transform().find("mug_water")) water->gameObject()->setActive(full);
}

void PlayerSystem::showHintForActiveItem() {
    std::string hint;
    switch (activeItem) {
        case ItemType::Scrap:
            hint = "进入手工菜单，\n从这个废料中制作一些有用的东西。";
            break;
        case ItemType::Hammer:
            hint = "用这个来扩展你的木筏。\n环顾四周，找一个适合建筑的地方。";
            break;
        case ItemType::Hook:
            hint = PlayerTexts::hint_hook;
            break;
        case ItemType::EmptyMug:
            hint = "走近大海，\n按USE将杯子装满盐水。";
            break;
        case ItemType::FishingRod:
            hint = "按“使用”开始钓鱼并等待鱼，\n然后再次按“使用”捕捉鱼。";
            break;
        case ItemType::WaterPurifier:
            hint = "把它建在某个地方，\n然后开始用它来净化盐水。";
            break;
        case ItemType::Cooker:
            hint = "把它建在某个地方，\n然后开始用它烹饪土豆和鱼。";
            break;
        case ItemType::Axe:
            hint = "用它摧毁木筏碎片或收割棕榈树。";
            break;
        case ItemType::SaltWaterMug:
            hint = isObjectOnRaft(ItemType::WaterPurifier) ? "去净水器那里，\n用它使水可以饮用。"
                                                           : "制作净水器，\n并使用它使这种水可以饮用。";
            break;
        case ItemType::CodFish:
        case ItemType::Potato:
        case ItemType::TenchFish:
            hint = isObjectOnRaft(ItemType::Cooker) ? "生吃或用炊具烹饪。\n熟食给你更多的生命。"
                                                    : "生吃或者用手工烹饪。\n熟食给你更多的生命。";
            break;
        case ItemType::CookedCodFish:
        case ItemType::CookedTenchFish:
            hint = "按下使用它的熟鱼，\n恢复您的饥饿和健康。";
            break;
        case ItemType::CookedPotato:
            hint = "按下使用煮熟的土豆，\n恢复你的饥饿和健康。";
            break;
        case ItemType::Seeds:
            hint = isObjectOnRaft(ItemType::PalmBox)
                       ? "用大的棕榈盒子种植棕榈籽。\n然后等到它长大，用斧头砍下来。"
                       : "制作一个大的棕榈盒子，\n用那里的种子种植棕榈树。";
            break;
        case ItemType::PalmBox:
            hint = "把它建在某处，\n然后用棕榈籽种植棕榈。\n等到它准备好了，然后用斧头砍下手掌。";
            break;
        default:
            break;
    }
    if (hint.empty())
        ports::notices().hideNotification();
    else
        notify(hint);
}

void PlayerSystem::keepOrEmptyHand(ItemType it) {
    const InventorySlot* slot =
        InventorySystem::Singleton ? InventorySystem::Singleton->findSlot(it) : nullptr;
    setActiveItem(slot && slot->count >= 1 ? it : ItemType::None, false);
}

// ---------------------------------------------------------------------------------------------
// Look rays

Ray PlayerSystem::GetCenterRay() const {
    Camera* cam = engine().mainCamera.get();
    if (!cam) return Ray{};
    const int w = engine().render.screenWidth;
    const int h = engine().render.screenHeight;
    return cam->screenPointToRay(Vec2(static_cast<float>(w / 2), static_cast<float>(h / 2)),
                                 static_cast<float>(w), static_cast<float>(h));
}

bool PlayerSystem::isLookingAtWater() const {
    RaycastHit hit;
    if (!engine().physics.raycast(GetCenterRay(), hit, 2.f,
                                  layerBit(kWaterLayer) | layerBit(kDeviceLayer) | layerBit(kRaftLayer)))
        return false;
    // Whatever stands in front of the sea blocks the mug.
    return hit.gameObject &&
           (hit.gameObject->name == "WaterPlane" || hit.gameObject->name == "WaterProDaytime");
}

GameObject* PlayerSystem::checkLookAtUseable() const {
    RaycastHit hit;
    if (!engine().physics.raycast(GetCenterRay(), hit, 100.f, layerBit(kDeviceLayer))) return nullptr;
    return hit.gameObject;
}

bool PlayerSystem::checkDoubleTap() const {
    return ports::input().useDownThisFrame;
}

GameObject* PlayerSystem::doMeleeRay() const {
    RaycastHit hit;
    if (!engine().physics.raycast(GetCenterRay(), hit, 2.f,
                                  layerBit(kDeviceLayer) | layerBit(kRaftLayer) | layerBit(kSharkLayer)))
        return nullptr;
    return hit.gameObject;
}

void PlayerSystem::setAxeHighLight(GameObject* obj) {
    if (lastAxeHL.get() == obj) return;
    BuildSystem* bs = BuildSystem::Singleton;
    if (GameObject* prev = lastAxeHL.get(); prev && bs) bs->restoreObjectColor(prev);
    lastAxeHL.reset(obj);
    if (obj && bs) bs->setObjectColor(obj, darkGrey);
}

bool PlayerSystem::isPlayerHoldingFire() const {
    if (activeItem != ItemType::Torch) return false;
    const GameObject* torch = cam_torch.get();
    if (!torch || torch->transform().childCount() == 0) return false;
    return torch->transform().child(0)->gameObject()->activeSelf();
}

void PlayerSystem::updateHoldTime(float holdTime) {
    holdFrac = std::min(maxTime, holdTime) / maxTime;
    ports::notices().setHoldCircle(holdFrac);
}

// ---------------------------------------------------------------------------------------------
// Melee

void PlayerSystem::doMeleeAttack() {
    if (activeItem == ItemType::Hammer && sound()) sound()->OnHammerHit();
    GameObject* obj = doMeleeRay();
    if (!obj) return;
    if (obj->layer() == kSharkLayer) {
        // The body colliders sit on the shark itself, its children or its grandchildren; one deeper
        // down belongs to something else.
        IMeleeTarget* shark = nullptr;
        const Transform* t = &obj->transform();
        for (int up = 0; up < 3 && t && !shark; ++up, t = t->parent())
            shark = t->gameObject()->getComponent<IMeleeTarget>();
        if (shark) shark->onPlayerHit(activeItem);
        return;
    }
    if (activeItem != ItemType::Axe) return;

    // A grown palm: the tree is the palm box's child.
    if (Transform* parent = obj->transform().parent())
        if (PalmBox* pb = parent->gameObject()->getComponent<PalmBox>()) {
            pb->onAxeHit(true);
            if (sound()) sound()->OnWoodDestruction();
            return;
        }

    // Colliders may sit on a child of the element (the walkable top of a floor): the element is
    // the one that takes the hit, never the child part alone.
    if (Buildable* b = obj->getComponentInParent<Buildable>(); b && b->bOnGrid) {
        const std::string name = b->getStringName();
        if (b->applyDamage(meleeDamage)) {
            ports::sharedGame().onLocalPlayerDestroyedBuildable(*b);
            notify("你已经摧毁了" + name + "!");
            if (InventorySystem::Singleton) InventorySystem::Singleton->addItem(ItemType::Plank, 1, false);
        } else {
            notify("您已经损坏了" + name + ", 生命剩余: " + std::to_string(b->health) + "!");
        }
        if (sound()) sound()->OnWoodDestruction();
        return;
    }
    if (obj->getComponentInParent<Buildable>()) return;  // a template or preview part: not ours

    if (PalmBox* pb = obj->getComponent<PalmBox>()) {
        if (pb->applyDamage(meleeDamage)) {
            notify("你已经摧毁了棕榈盒子");
            if (InventorySystem::Singleton) InventorySystem::Singleton->addItem(ItemType::Plank, 1, false);
        } else {
            notify("你已经损坏了棕榈盒子，\n生命值为： " + std::to_string(pb->health) + "!");
        }
        if (sound()) sound()->OnWoodDestruction();
        return;
    }

    // Any other placed thing goes at once, with nothing given back. A hit on one of its parts
    // takes the whole registered object.
    GameObject* target = obj;
    for (Transform* t = &obj->transform(); t; t = t->parent()) {
        bool registered = false;
        for (const Ref<GameObject>& r : createdObjects)
            if (r.get() == t->gameObject()) registered = true;
        if (registered) {
            target = t->gameObject();
            break;
        }
    }
    onObjectDestroyed(target);
    if (lastAxeHL.get() == target) lastAxeHL.reset();
    Destroy(target);
}

// ---------------------------------------------------------------------------------------------
// Input events

void PlayerSystem::OnUseBegin() {
    bUseHeld = true;
}

void PlayerSystem::OnUseHeld(float holdTime) {
    if (HookAndRod* h = hookAndRod()) h->OnUseHeld(holdTime);
}

void PlayerSystem::OnUseEnd(float holdTime) {
    bUseHeld = false;
    if (HookAndRod* h = hookAndRod()) h->OnUseEnd(holdTime);
}

void PlayerSystem::OnRotateHeld(float holdTime) {
    if (creatingObject && holdTime > minRotTime) rotateCreatingObject(30.f * gameTime().deltaTime);
}

void PlayerSystem::OnRotateEnd(float holdTime) {
    if (creatingObject && holdTime < minRotTime) rotateCreatingObject(90.f);
}

void PlayerSystem::enablePlayerMovement() {
    if (GameObject* menuCam = scene().find("MenuCamera")) menuCam->setActive(false);
    if (!pm) pm.reset(scene().findObjectOfType<PlayerMovement>(true));
    if (PlayerMovement* m = pm.get()) m->enablePlayerMovement();
}

// ---------------------------------------------------------------------------------------------
// Frame step

void PlayerSystem::Update() {
    const bool playing = ports::mapReady() && Main::FixedTimeScale != 0.f;
    updateHammerPreview();
    if (!playing) return;
    const bool press = checkDoubleTap();
    dispatchUse(press);
    if (activeItem == ItemType::Axe) {
        updateAxeHighLight();
        updateSwing(ItemType::Axe, press);
    }
    if (activeItem == ItemType::Torch) updateTorch(press);
    if (activeItem == ItemType::Hammer) updateSwing(ItemType::Hammer, press);
    if (activeItem == ItemType::Crowbar) updateSwing(ItemType::Crowbar, press);
}

void PlayerSystem::LateUpdate() {
    if (HookAndRod* h = hookAndRod()) h->lateStep();
}

// ---------------------------------------------------------------------------------------------
// Hook and rod

HookAndRod* PlayerSystem::hookAndRod() const {
    return gameObject() ? gameObject()->getComponent<HookAndRod>() : nullptr;
}
HookLogic* PlayerSystem::getHookLogic() const {
    HookAndRod* h = hookAndRod();
    return h ? h->getHookLogic() : nullptr;
}
float PlayerSystem::getHookYaw() const {
    HookAndRod* h = hookAndRod();
    return h ? h->getHookYaw() : 0.f;
}
Vec3 PlayerSystem::getHookPosition() const {
    HookAndRod* h = hookAndRod();
    return h ? h->getHookPosition() : Vec3(0.f);
}
void PlayerSystem::onItemRemoved(Item* it) {
    if (HookAndRod* h = hookAndRod()) h->onItemRemoved(it);
}
GameObject* PlayerSystem::createHookLineRenderer() {
    HookAndRod* h = hookAndRod();
    return h ? h->createHookLineRenderer() : nullptr;
}
void PlayerSystem::showLineRenderer() {
    if (HookAndRod* h = hookAndRod()) h->showLineRenderer();
}

void PlayerSystem::updateHammerPreview() {
    BuildSystem* bs = BuildSystem::Singleton;
    if (!bs) return;
    // The build grid follows the hammer, at the level the body stands on.
    bs->bBuildingMode = ports::mapReady() && isBuildingModeActive();
    if (PlayerMovement* m = pm.get()) {
        bs->playerHeight = m->transform()->position().y;
        return;
    }
    if (Camera* cam = engine().mainCamera.get()) bs->playerHeight = cam->transform()->position().y - 0.6f;
}

void PlayerSystem::dispatchUse(bool press) {
    switch (activeItem) {
        case ItemType::EmptyMug:
            useEmptyMug(press);
            break;
        case ItemType::SaltWaterMug:
            useSaltWaterMug(press);
            break;
        case ItemType::DrinkableWaterMug:
            useDrinkableWater(press);
            break;
        case ItemType::CodFish:
        case ItemType::TenchFish:
            useRawFish(press);
            break;
        case ItemType::CookedCodFish:
        case ItemType::CookedTenchFish:
        case ItemType::CookedPotato:
            useCookedFood(press);
            break;
        case ItemType::Potato:
            usePotato(press);
            break;
        case ItemType::Seeds:
            useSeeds(press);
            break;
        case ItemType::Spear:
            updateSpear(press);
            break;
        case ItemType::Hook:
        case ItemType::FishingRod:
            if (HookAndRod* h = hookAndRod()) h->frameStep();
            break;
        default:
            if (isPlaceableItem(activeItem)) updatePlacing();
            break;
    }
}

void PlayerSystem::useEmptyMug(bool press) {
    if (!press) return;
    if (!isLookingAtWater()) {
        notify("你必须在水边把杯子装满。\n靠近木筏边缘，将杯子装满水。");
        return;
    }
    InventorySystem* inv = InventorySystem::Singleton;
    if (!inv || inv->takeFunds(ItemType::EmptyMug, 1) < 1) return;
    inv->addItem(ItemType::SaltWaterMug, 1, false);
    setActiveItem(ItemType::SaltWaterMug, false);
    notify("你把杯子装满了盐水。\n用净水器来获得淡水。");
}

void PlayerSystem::useSaltWaterMug(bool press) {
    if (!press) return;
    GameObject* aimed = checkLookAtUseable();
    if (!aimed) return;
    WaterPurifier* wp = aimed->getComponentInParent<WaterPurifier>();
    if (!wp) {
        notify("您只能在净水器上使用一大杯盐水。");
        return;
    }
    if (wp->state == WaterPurifierState::Purifying) {
        notify("这个净水器很忙。\n您已经为其提供了一杯盐水。");
    } else if (wp->state == WaterPurifierState::Ready) {
        notify("这个净水器准备好了。\n你应该先拿一大杯水。");
    } else if (wp->state == WaterPurifierState::Empty) {
        InventorySystem* inv = InventorySystem::Singleton;
        // Only a mug actually handed over starts the purifier.
        if (!inv || inv->takeFunds(ItemType::SaltWaterMug, 1) < 1) return;
        wp->startPurifier(true);
        notify("你已经启动了净水器。\n等到它准备好了，\n然后喝可饮用的水。");
        setActiveItem(ItemType::None, false);
    }
}

void PlayerSystem::useDrinkableWater(bool press) {
    if (!press) return;
    if (PlayerLifeFunctionsSystem::Singleton)
        PlayerLifeFunctionsSystem::Singleton->onItemEaten(ItemType::DrinkableWaterMug);
    notify("你已经喝了可饮用的水。");
    if (InventorySystem* inv = InventorySystem::Singleton) {
        inv->takeFunds(ItemType::DrinkableWaterMug, 1);
        inv->addItem(ItemType::EmptyMug, 1, false);
    }
    setActiveItem(ItemType::EmptyMug, false);
}

void PlayerSystem::useRawFish(bool press) {
    if (!press) return;
    const ItemType fish = activeItem;
    if (GameObject* aimed = checkLookAtUseable()) {
        Cooker* cooker = aimed->getComponentInParent<Cooker>();
        if (!cooker)
            notify("你只能在炊具上用鱼。");
        else if (useOnCooker(cooker, fish)) {
            // Emptying the hand with its hint hides the notification again while more is left.
            const InventorySlot* slot =
                InventorySystem::Singleton ? InventorySystem::Singleton->findSlot(fish) : nullptr;
            setActiveItem(ItemType::None, slot && slot->count >= 1);
        }
        return;
    }
    if (PlayerLifeFunctionsSystem::Singleton) PlayerLifeFunctionsSystem::Singleton->onItemEaten(fish);
    notify(fish == ItemType::CodFish ? "你吃了生鳕鱼。" : "你吃了生丹奇鱼。");
    if (InventorySystem::Singleton) InventorySystem::Singleton->takeFunds(fish, 1);
    setActiveItem(ItemType::None, false);
}

void PlayerSystem::useCookedFood(bool press) {
    if (!press) return;
    const ItemType food = activeItem;
    if (PlayerLifeFunctionsSystem::Singleton) PlayerLifeFunctionsSystem::Singleton->onItemEaten(food);
    if (food == ItemType::CookedCodFish)
        notify("你吃了煮熟的鳕鱼。");
    else if (food == ItemType::CookedTenchFish)
        notify("你吃了煮熟的丹奇鱼。");
    else
        notify("你吃过煮熟的土豆。");
    if (InventorySystem::Singleton) InventorySystem::Singleton->takeFunds(food, 1);
    setActiveItem(ItemType::None, false);
}

void PlayerSystem::usePotato(bool press) {
    if (!press) return;
    if (GameObject* aimed = checkLookAtUseable()) {
        if (Cooker* cooker = aimed->getComponentInParent<Cooker>()) {
            if (useOnCooker(cooker, ItemType::Potato)) keepOrEmptyHand(ItemType::Potato);
        } else if (SeedBox* sb = aimed->getComponentInParent<SeedBox>()) {
            if (sb->getFreeSlots() <= 0) {
                notify("这个种子盆满了。");
                return;
            }
            InventorySystem* inv = InventorySystem::Singleton;
            if (!inv || inv->takeFunds(ItemType::Potato, 1) < 1) return;
            sb->addSeed(ItemType::Potato, true);
            notify("你已经种了马铃薯。\n等到它长大。。。");
            keepOrEmptyHand(ItemType::Potato);
        } else {
            notify("你只能在炊具或种子盆上使用土豆。");
        }
        return;
    }
    if (PlayerLifeFunctionsSystem::Singleton)
        PlayerLifeFunctionsSystem::Singleton->onItemEaten(ItemType::Potato);
    notify("你吃了生土豆。");
    if (InventorySystem::Singleton) InventorySystem::Singleton->takeFunds(ItemType::Potato, 1);
    setActiveItem(ItemType::None, false);
}

bool PlayerSystem::useOnCooker(Cooker* cooker, ItemType food) {
    if (cooker->state == CookerState::Cooking) {
        notify("这个炊具很忙。\n您已经为其提供了生食。");
        return false;
    }
    if (cooker->state == CookerState::Ready) {
        notify("这个炊具准备好了。\n你应该先吃熟的食物。");
        return false;
    }
    if (cooker->state != CookerState::Empty) return false;
    InventorySystem* inv = InventorySystem::Singleton;
    if (!inv || inv->takeFunds(food, 1) < 1) return false;
    cooker->startCooking(food, true);
    notify("你已经开始做饭了。");
    return true;
}

void PlayerSystem::useSeeds(bool press) {
    if (!press) return;
    GameObject* aimed = checkLookAtUseable();
    if (!aimed) return;
    if (PalmBox* pb = aimed->getComponent<PalmBox>()) {
        if (pb->state == PalmBoxState::Empty) {
            pb->startGrowing(true);
            notify("你已经种下了这棵树。\n等到它长大。。。");
            if (InventorySystem::Singleton) InventorySystem::Singleton->takeFunds(ItemType::Seeds, 1);
            setActiveItem(ItemType::None, false);
        } else if (pb->state == PalmBoxState::Growing) {
            notify("已经种了一棵正在生长的树。");
        } else {
            notify("已经有一棵完全长大的树。 \n先用斧头砍吧。。");
        }
        return;
    }
    // Palm seeds do not grow in the small potato box.
    if (aimed->getComponentInParent<SeedBox>()) {
        notify("这个种子盆已满。");
        return;
    }
    notify("您只能在大种子盆上使用种子。");
}

// ---------------------------------------------------------------------------------------------
// Tools

void PlayerSystem::updateSpear(bool press) {
    GameObject* spear = cam_spear.get();
    const float step = gameTime().deltaTime * spearSpeed;
    if (hookState == HookState::InHand) {
        if (!press) return;
        if (sound()) sound()->OnThrowGeneric();
        hookState = HookState::FlyingToTarget;
    } else if (hookState == HookState::FlyingToTarget) {
        curSpearForward += step;
        if (spear) spear->transform().translate(math::Forward * step);
        if (curSpearForward > spearForwardOfs) {
            doMeleeAttack();
            hookState = HookState::ReturningToHand;
        }
    } else if (hookState == HookState::ReturningToHand) {
        curSpearForward -= step;
        if (spear) spear->transform().translate(-math::Forward * step);
        if (curSpearForward < 0.f) {
            // Back exactly where it started, so thrusts do not creep.
            if (spear) spear->transform().translate(-math::Forward * curSpearForward);
            curSpearForward = 0.f;
            hookState = HookState::InHand;
        }
    }
}

void PlayerSystem::updateSwing(ItemType tool, bool press) {
    GameObject* model = modelForItem(tool);
    float outSpeed = axeOutSpeed, outLimit = axeOutLimit, backSpeed = axeBackSpeed;
    if (tool == ItemType::Hammer) {
        outSpeed = hammerOutSpeed;
        outLimit = hammerOutLimit;
        backSpeed = hammerBackSpeed;
    } else if (tool == ItemType::Crowbar) {
        outSpeed = crowbarOutSpeed;
        outLimit = crowbarOutLimit;
        backSpeed = crowbarBackSpeed;
    }
    const float dt = gameTime().deltaTime;
    BuildSystem* bs = BuildSystem::Singleton;

    if (hookState == HookState::InHand) {
        if (!press) return;
        // The hammer only swings at a slot it can build on and pay for; the preview says why not.
        if (tool == ItemType::Hammer &&
            (!bs || !bs->canAffordCurrentBuildable() || !bs->canPlaceCurrentBuildable()))
            return;
        if (sound()) sound()->OnThrowGeneric();
        hookState = HookState::FlyingToTarget;
    } else if (hookState == HookState::FlyingToTarget) {
        const float a = outSpeed * dt;
        if (model) model->transform().rotate({a, 0, 0});
        curFishingRot += a;
        if (curFishingRot > outLimit) {
            hookState = HookState::ReturningToHand;
            if (tool == ItemType::Hammer && bs) bs->placeCurrentBuildable();
        }
    } else if (hookState == HookState::ReturningToHand) {
        const float a = backSpeed * dt;
        if (model) model->transform().rotate({-a, 0, 0});
        curFishingRot -= a;
        if (curFishingRot <= 0.f) {
            // Undo the overshoot so the tool rests where it started.
            if (model) model->transform().rotate({-curFishingRot, 0, 0});
            curFishingRot = 0.f;
            if (tool == ItemType::Hammer) {
                hookState = HookState::InHand;
                doMeleeAttack();
            } else {
                doMeleeAttack();
                hookState = HookState::InHand;
            }
        }
    }
}

void PlayerSystem::updateTorch(bool press) {
    GameObject* torch = cam_torch.get();
    if (!torch || torch->transform().childCount() == 0) return;
    GameObject* flame = torch->transform().child(0)->gameObject();
    if (flame->transform().position().y < 0.f) {
        // Under the sea surface the flame drowns, and cannot be lit there.
        flame->setActive(false);
    } else if (press) {
        flame->setActive(!flame->activeSelf());
        if (sound()) sound()->OnTorchSwitch();
    }
}
