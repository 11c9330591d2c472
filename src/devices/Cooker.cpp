/*
 * Runs a cooker through its states: empty, cooking, ready and back to empty. Starting sets the
 * kind, the timer and the fire, and Update counts down in single-player games until the food is
 * ready. The label then lets the player take the product, which clears the cooker again. The food
 * on show is a copy of a hand model, chosen by cookingType, so that field has to be set before a
 * model is shown. Loading restores the fields and rebuilds the fire, model and label from them.
 */
#include "devices/Cooker.h"

#include <algorithm>
#include <cmath>

#include "core/ports/PlayerHand.h"
#include "core/ports/SharedGame.h"
#include "devices/DeviceButtons.h"
#include "devices/DeviceChildren.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Tr.h"
#include "formats/map/MapData.h"
#include "items/InventorySystem.h"
#include "items/ItemSystem.h"
#include "score/PurseAndDate.h"

const char* cookerStateName(CookerState s) {
    switch (s) {
        case CookerState::Empty:
            return "Empty";
        case CookerState::Cooking:
            return "Cooking";
        case CookerState::Ready:
            return "Ready";
    }
    return "Unknown";
}

namespace {

bool isRawFood(ItemType t) {
    return t == ItemType::CodFish || t == ItemType::Potato || t == ItemType::TenchFish;
}

// The player's own hand models double as the food on the grill.
GameObject* rawModel(ItemType t) {
    return ports::playerHand().foodModel(t, false);
}

GameObject* cookedModel(ItemType t) {
    return ports::playerHand().foodModel(t, true);
}

}  // namespace

// Anything but potato and cod comes out as cooked tench, ItemType::None included, so pass only raw
// food.
ItemType Cooker::productOf(ItemType raw) {
    if (raw == ItemType::Potato) return ItemType::CookedPotato;
    if (raw == ItemType::CodFish) return ItemType::CookedCodFish;
    return ItemType::CookedTenchFish;
}

void Cooker::setupButton(const std::string& s, bool isHintOnly) {
    devicebuttons::setupButton(but, gameObject(), kLabelOffset, s, isHintOnly,
                               devicebuttons::OtherMode::Replace);
}

void Cooker::destroyButton() {
    devicebuttons::destroyButton(but);
}

// Called from setFire and readFrom as well as Start, so the fire can be switched even if Start has
// not run yet.
void Cooker::findFireIfNeeded() {
    findSwitchedOffChild(fire, gameObject(), "Fire");
}

void Cooker::setFire(bool on) {
    findFireIfNeeded();
    if (fire) fire->setActive(on);
}

void Cooker::destroyCookingObj() {
    if (GameObject* o = cookingObj.get()) Destroy(o);
    cookingObj.reset();
}

// Removes the label first, even when there is no model to place. Code that wants a label beside
// the food has to set it up after this call.
void Cooker::placeModel(GameObject* model) {
    destroyButton();
    if (!model || !gameObject()) return;
    // The hand model itself stays untouched; the changes below apply to the copy, which the cooker
    // owns through cookingObj and destroys when the food changes or goes.
    GameObject* copy = Instantiate(*model);
    // A hand model is drawn in front of everything; on the grill it is part of the world.
    for (MeshRenderer* r : copy->getComponentsInChildren<MeshRenderer>(true)) {
        r->viewModel = false;
        r->castShadows = true;
    }
    copy->setLayerRecursively(0);
    cookingObj.reset(copy);
    copy->setActive(true);
    const Vec3 euler = cookingType == ItemType::Potato ? Vec3(90.f, 0.f, 0.f) : Vec3(0.f);
    copy->transform().setPositionAndRotation(gameObject()->transform().position() + math::Up * kFoodHeight,
                                             math::euler(euler));
}

// Switches the fire on itself because readFrom comes here directly, without startCooking.
void Cooker::showCookingModel() {
    setFire(true);
    destroyCookingObj();
    if (isRawFood(cookingType)) placeModel(rawModel(cookingType));
}

void Cooker::showCookedModel() {
    setFire(false);
    destroyCookingObj();
    if (isRawFood(cookingType)) placeModel(cookedModel(cookingType));
}

void Cooker::startCooking(ItemType t, bool bStartedByLocalPlayer) {
    state = CookerState::Cooking;
    setFire(true);
    timeLeft = kCookTime;
    cookingType = t;
    showCookingModel();
    // Only a start by the local player is announced; a start passed in with false changes this
    // cooker without being reported again.
    if (bStartedByLocalPlayer) ports::sharedGame().onLocalPlayerStartedCooker(*this, t);
}

void Cooker::handleCookingFinished() {
    state = CookerState::Ready;
    showCookedModel();
    // Has to follow showCookedModel, since placing the model destroys the label.
    setupButton(tr("拿起熟食。"), false);
}

void Cooker::Start() {
    findFireIfNeeded();
}

void Cooker::Update() {
    if (Main::FixedTimeScale == 0.f || ItemSystem::isMultiplayerGameActive() || state != CookerState::Cooking)
        return;
    timeLeft -= gameTime().deltaTime;
    // The food is ready once the time drops below zero, so a timer at exactly 0 finishes on the
    // next frame that takes time off it.
    if (timeLeft < 0.f) handleCookingFinished();
}

void Cooker::onPlayerItemInHand(ItemType t) {
    // The hint belongs to an empty cooker; leaving early here keeps a change of the item in hand
    // from replacing the label of finished food.
    if (state != CookerState::Empty) return;
    if (isRawFood(t))
        setupButton(tr("提示：使用电饭煲烹饪食物。"), true);
    else
        destroyButton();
}

void Cooker::relabel(ItemType inHand) {
    if (state == CookerState::Ready)
        setupButton(tr("拿起熟食。"), false);
    else
        onPlayerItemInHand(inHand);
}

void Cooker::OnClicked3DText() {
    if (state != CookerState::Ready) return;
    destroyButton();
    const ItemType product = productOf(cookingType);
    if (InventorySystem::Singleton) InventorySystem::Singleton->addItem(product, 1, false);
    IPlayerHand& hand = ports::playerHand();
    // The product goes into the hand only if the hand is empty, so an item already held stays
    // there.
    if (hand.activeItem() == ItemType::None) hand.setActiveItem(product, false);
    ports::sharedGame().onFoodTakenFromCooker(*this);
    onFoodTakenFromCooker();
}

// Only clears the cooker and gives no item, which is why the click handler adds the product before
// calling it. The old cookingType stays until the next start.
void Cooker::onFoodTakenFromCooker() {
    destroyButton();
    state = CookerState::Empty;
    destroyCookingObj();
}

void Cooker::writeTo(CookerBlock& w) const {
    w.state = static_cast<int32_t>(state);
    w.cookingType = cookingType;
    w.timeLeft = timeLeft;
}

void Cooker::readFrom(const CookerBlock& r) {
    findFireIfNeeded();
    state = static_cast<CookerState>(r.state);
    cookingType = r.cookingType;
    // A damaged file must not leave the food on the fire for ever.
    timeLeft = std::isfinite(r.timeLeft) ? std::min(r.timeLeft, kCookTime) : 0.f;
    // Goes through the same step as a finished countdown, so the cooked model and its label come
    // back with the state.
    if (state == CookerState::Ready)
        handleCookingFinished();
    else if (state == CookerState::Cooking)
        showCookingModel();
}

void Cooker::OnDestroy() {
    destroyCookingObj();
    destroyButton();
}
