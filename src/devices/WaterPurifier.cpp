/*
 * Turns salt water into a drinkable mug in the cycle Empty, Purifying, Ready, Empty. State changes
 * go through setState, which also switches the fire and the mug's parts to match. Outside a shared
 * game Update counts the time down; the Ready label then lets OnClicked3DText hand out the water,
 * while onWaterTaken empties the purifier without giving an item. Labels are reused whatever their
 * mode, so the old one is destroyed when purifying starts and when the water is taken.
 */
#include "devices/WaterPurifier.h"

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

const char* waterPurifierStateName(WaterPurifierState s) {
    switch (s) {
        case WaterPurifierState::Empty:
            return "Empty";
        case WaterPurifierState::Purifying:
            return "Purifying";
        case WaterPurifierState::Ready:
            return "Ready";
    }
    // readFrom keeps a stored number it does not know, so a value outside the enum can get here.
    return "Unknown";
}

void WaterPurifier::setupButton(const std::string& s, bool isHintOnly) {
    // An existing label is kept whatever its mode; only its caption changes.
    devicebuttons::setupButton(but, gameObject(), kLabelOffset, s, isHintOnly,
                               devicebuttons::OtherMode::Reuse);
}

void WaterPurifier::destroyButton() {
    devicebuttons::destroyButton(but);
}

void WaterPurifier::findFireIfNeeded() {
    findSwitchedOffChild(fire, gameObject(), "Fire");
}

void WaterPurifier::showChild(const char* name, bool on) {
    if (!gameObject()) return;
    if (Transform* t = gameObject()->transform().find(name)) t->gameObject()->setActive(on);
}

void WaterPurifier::setState(WaterPurifierState s) {
    switch (s) {
        case WaterPurifierState::Ready:
            if (fire) fire->setActive(false);
            showChild("mug_water_src", false);
            showChild("mug_water_dst", true);
            showChild("mug_body_dst", true);
            setupButton(tr("取饮用水。"), false);
            break;
        case WaterPurifierState::Purifying:
            if (fire) fire->setActive(true);
            showChild("mug_water_src", true);
            showChild("mug_water_dst", false);
            showChild("mug_body_dst", true);
            break;
        case WaterPurifierState::Empty:
            showChild("mug_water_src", false);
            showChild("mug_water_dst", false);
            showChild("mug_body_dst", false);
            break;
    }
    state = s;
}

void WaterPurifier::startPurifier(bool byLocalPlayer) {
    if (state != WaterPurifierState::Empty) return;
    // The hint must go now: kept until Ready, it would be reused and stay a hint instead of
    // becoming a button.
    destroyButton();
    timeLeft = kPurifyTime;
    setState(WaterPurifierState::Purifying);
    if (byLocalPlayer) ports::sharedGame().onLocalPlayerStartedPurifier(*this);
}

void WaterPurifier::Start() {
    // Only an empty purifier is set up here; readFrom does the same work for a loaded one.
    if (state == WaterPurifierState::Empty) {
        setState(WaterPurifierState::Empty);
        findFireIfNeeded();
    }
}

void WaterPurifier::Update() {
    // In a shared game the lobby server says when the water is ready.
    if (ItemSystem::isMultiplayerGameActive()) return;
    if (state != WaterPurifierState::Purifying) return;
    // The game menu does not stop the purifier: it counts real frame time.
    timeLeft -= gameTime().deltaTime;
    if (timeLeft < 0.f) {
        debugLog().debug("PURRREADY!!");
        setState(WaterPurifierState::Ready);
    }
}

void WaterPurifier::onPlayerItemInHand(ItemType t) {
    // Hints belong to the empty purifier; while it runs or is ready, a change of item leaves the
    // label alone.
    if (state != WaterPurifierState::Empty) return;
    if (t == ItemType::SaltWaterMug)
        setupButton(tr("提示：在这里使用盐水杯来净化水。"), true);
    else if (t == ItemType::EmptyMug)
        setupButton(tr("提示：在杯子里装满盐水，然后在净化器上使用。"), true);
    else
        destroyButton();
}

void WaterPurifier::relabel(ItemType inHand) {
    // onPlayerItemInHand ignores a ready purifier, so the caption for taking the water is renewed
    // here.
    if (state == WaterPurifierState::Ready)
        setupButton(tr("取饮用水。"), false);
    else
        onPlayerItemInHand(inHand);
}

void WaterPurifier::OnClicked3DText() {
    if (state != WaterPurifierState::Ready) return;
    if (InventorySystem::Singleton)
        InventorySystem::Singleton->addItem(ItemType::DrinkableWaterMug, 1, false);
    IPlayerHand& hand = ports::playerHand();
    // The mug goes into the hand only when it holds nothing, so an item in use is not swapped out.
    if (hand.activeItem() == ItemType::None) hand.setActiveItem(ItemType::DrinkableWaterMug, false);
    ports::sharedGame().onWaterTakenFromPuri(*this);
    // The button goes before the state turns Empty, or the next hint would reuse it and keep its
    // button mode.
    destroyButton();
    setState(WaterPurifierState::Empty);
}

void WaterPurifier::onWaterTaken() {
    destroyButton();
    setState(WaterPurifierState::Empty);
}

void WaterPurifier::writeTo(PurifierBlock& w) const {
    w.state = static_cast<int32_t>(state);
    w.timeLeft = timeLeft;
}

void WaterPurifier::readFrom(const PurifierBlock& r) {
    // Looked up before setState, which skips a fire reference that is still unset.
    findFireIfNeeded();
    // A damaged file must not leave the water boiling for ever.
    timeLeft = std::isfinite(r.timeLeft) ? std::min(r.timeLeft, kPurifyTime) : 0.f;
    // Rebuilds the look (and, when ready, the label); a value this game does not know is only kept.
    setState(static_cast<WaterPurifierState>(r.state));
}

void WaterPurifier::OnDestroy() {
    destroyButton();
}
