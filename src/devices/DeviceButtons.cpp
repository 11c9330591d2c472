/*
 * Makes, moves and removes the one floating label a device holds in its `but` reference, which is
 * empty while there is no label. The free functions work on a reference passed in by the device;
 * FixedCaptionButton wraps them and adds a switch that keeps the label away.
 */
#include "devices/DeviceButtons.h"

#include "core/ports/GameScreens.h"
#include "devices/DeviceLabel.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Tr.h"

namespace devicebuttons {

void setupButton(Ref<DeviceLabel>& but, GameObject* device, float upOffset, const std::string& s,
                 bool isHintOnly, OtherMode other) {
    // Emptying the reference here lets the next test make a label of the asked mode; with Reuse
    // the old mode stays.
    if (other == OtherMode::Replace && but && but->bIsHintOnly != isHintOnly) destroyButton(but);
    if (!but) {
        but.reset(ports::screens().createDeviceLabel(isHintOnly));
        if (!but) return;
    }
    DeviceLabel* b = but.get();
    if (device) b->SetButton3DPos(device->transform().position() + math::Up * upOffset);
    b->SetOwner(device);
    b->SetButton3DText(s);
    b->gameObject()->setActive(true);
    // Placed at once, so a label made this frame is where it belongs before anyone draws it.
    b->updatePlacement();
}

void destroyButton(Ref<DeviceLabel>& but) {
    if (DeviceLabel* b = but.get()) Destroy(b->gameObject());
    but.reset();
}

void repinButton(Ref<DeviceLabel>& but, GameObject* device, float upOffset) {
    if (DeviceLabel* b = but.get(); b && device)
        b->SetButton3DPos(device->transform().position() + math::Up * upOffset);
}

}  // namespace devicebuttons

void FixedCaptionButton::setupButton(const std::string& s) {
    if (bNoButton) {
        destroyButton();
        return;
    }
    devicebuttons::setupButton(but, labelDevice(), kMadeOffset, s, false, devicebuttons::OtherMode::Reuse);
}

void FixedCaptionButton::recreateButton() {
    setupButton(tr(fixedCaption_.c_str()));
}

void FixedCaptionButton::destroyButton() {
    devicebuttons::destroyButton(but);
}

void FixedCaptionButton::forceButtonHide() {
    // Set so that a later setupButton or recreateButton removes the label instead of bringing it
    // back.
    bNoButton = true;
    destroyButton();
}

void FixedCaptionButton::forceButtonShow() {
    // Cleared first, or setupButton would take its removal branch.
    bNoButton = false;
    recreateButton();
}

void FixedCaptionButton::repinButton() {
    devicebuttons::repinButton(but, labelDevice(), kShownOffset);
}
