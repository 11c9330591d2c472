#include <gtest/gtest.h>

#include "devices/DeviceButtons.h"
#include "devices/DeviceLabel.h"
#include "player/PlayerFixture.h"

namespace {

// A device stand-in that counts taps on its label.
class TapCounter : public ComponentT<TapCounter>, public IClicked3DText {
public:
    int taps = 0;
    void OnClicked3DText() override { ++taps; }
};

// The chest-and-bed label variant on a stand-in device.
class FixedLabelDevice : public ComponentT<FixedLabelDevice>, public FixedCaptionButton {
public:
    FixedLabelDevice() : FixedCaptionButton("打开") {}
    // Re-pins the label on every frame; the preview test relies on this when it moves the device
    // and expects the label to follow.
    void Update() override { repinButton(); }

protected:
    GameObject* labelDevice() const override { return gameObject(); }
};

class ButtonsTest : public PlayerFixture {
protected:
    GameObject* device(const Vec3& pos) {
        GameObject* o = eng().scene.createObject("Device");
        o->transform().setPosition(pos);
        return o;
    }
    // Live labels in the interface layer.
    int labelCount() {
        // A destroyed label can still be found while its removal is pending, so those are left out
        // of the count.
        int n = 0;
        for (DeviceLabel* b : eng().scene.findObjectsOfType<DeviceLabel>(false))
            if (!b->gameObject()->isPendingDestroy()) ++n;
        return n;
    }
    Vec3 anchor_{50.f, 1.f, 50.f};
};

TEST_F(ButtonsTest, ALabelFadesWithDistanceAndCannotBeTappedWhileHidden) {
    // The device stands one unit below the anchor and its label is raised by 1.0, so the label
    // lands exactly on anchor_ and the camera offsets below are distances to the label.
    GameObject* dev = device(anchor_ - math::Up);
    Ref<DeviceLabel> but;
    devicebuttons::setupButton(but, dev, 1.f, "取饮用水。", false, devicebuttons::OtherMode::Reuse);
    ASSERT_TRUE(but);
    EXPECT_EQ(but->p, anchor_);
    const float s = ui().GetCanvasScalerScreenScale();

    struct Case {
        const char* what;
        Vec3 camOffset;  // camera looks along +z from anchor + offset
        bool interactable;
        float scale;
    };
    // The scale falls linearly to zero at 3.5 units. At 2 units it is (1 - 2 / 3.5) * 0.8, about
    // 0.343, times the canvas scale. At exactly 3.5 the label is still interactable but has no
    // size.
    const Case cases[] = {
        {"in front at 2 units", {0, 0, -2.f}, true, s * (1.f - 2.f / 3.5f) * 0.8f},
        {"in front at exactly 3.5", {0, 0, -3.5f}, true, 0.f},
        {"in front beyond 3.5", {0, 0, -3.6f}, false, 0.f},
        {"behind the camera", {0, 0, 1.f}, false, 0.f},
    };
    for (const Case& c : cases) {
        pose(anchor_ + c.camOffset, 0.f);
        // The label takes in the new camera pose during a frame, so one must pass before it is
        // read.
        frames(1);
        EXPECT_EQ(but->b.interactable, c.interactable) << c.what;
        EXPECT_NEAR(but->scale, c.scale, 1e-4f) << c.what;
        // Being interactable is not enough: a label of zero size, as at exactly 3.5 units, must
        // refuse taps too.
        EXPECT_EQ(but->isTappable(), c.interactable && c.scale > 0.f) << c.what;
    }
    // Straight ahead it sits in the middle of the screen.
    pose(anchor_ + Vec3(0, 0, -2.f), 0.f);
    frames(1);
    EXPECT_NEAR(but->screenPos.x, eng().render.screenWidth / 2.f, 0.5f);
    EXPECT_NEAR(but->screenPos.y, eng().render.screenHeight / 2.f, 0.5f);
}

TEST_F(ButtonsTest, ADeviceKeepsOneLabelAndATapReachesItsListeners) {
    GameObject* dev = device(anchor_);
    TapCounter* counter = dev->addComponent<TapCounter>();
    Ref<DeviceLabel> but;
    devicebuttons::destroyButton(but);  // none yet: nothing happens
    EXPECT_EQ(labelCount(), 0);

    devicebuttons::setupButton(but, dev, 0.5f, "提示：将土豆种在地里。", true,
                               devicebuttons::OtherMode::Replace);
    DeviceLabel* first = but.get();
    EXPECT_TRUE(first->bIsHintOnly);
    // Same mode as before, so the label object is kept and only its caption changes, even with
    // Replace.
    devicebuttons::setupButton(but, dev, 0.5f, "提示：第二", true, devicebuttons::OtherMode::Replace);
    EXPECT_EQ(but.get(), first);
    EXPECT_EQ(but->text(), "提示：第二");
    frames(1);
    EXPECT_EQ(labelCount(), 1);

    // The other mode: replaced where the device says so, else reused with the new caption.
    devicebuttons::setupButton(but, dev, 0.5f, "收集6土豆。", false, devicebuttons::OtherMode::Replace);
    EXPECT_NE(but.get(), first);
    EXPECT_FALSE(but->bIsHintOnly);
    DeviceLabel* second = but.get();
    // Reuse keeps the object and the mode it was made with: a hint is asked for, yet bIsHintOnly
    // stays false.
    devicebuttons::setupButton(but, dev, 1.f, "提示", true, devicebuttons::OtherMode::Reuse);
    EXPECT_EQ(but.get(), second);
    EXPECT_FALSE(but->bIsHintOnly);
    frames(1);
    EXPECT_EQ(labelCount(), 1);

    but->MyOnClick();
    EXPECT_EQ(counter->taps, 1);

    // A tap in the middle of the screen presses the nearest button label; hints let it through.
    pose(dev->transform().position() + Vec3(0, 0.5f, -1.5f), 0.f);
    // The camera faces the first device, so its hint is mid-screen while the other device's button
    // sits 0.6 to the side. The tap must still go to that button.
    GameObject* other = device(dev->transform().position() + Vec3(0.6f, 0, 0));
    TapCounter* otherCounter = other->addComponent<TapCounter>();
    Ref<DeviceLabel> hint;
    devicebuttons::setupButton(hint, dev, 0.5f, "提示", true, devicebuttons::OtherMode::Replace);
    Ref<DeviceLabel> button;
    devicebuttons::setupButton(button, other, 0.5f, "收集2土豆。", false, devicebuttons::OtherMode::Replace);
    devicebuttons::destroyButton(but);
    EXPECT_FALSE(but);
    frames(1);
    run("tap-label\n");
    EXPECT_EQ(otherCounter->taps, 1);
    EXPECT_EQ(counter->taps, 1);
    devicebuttons::destroyButton(button);
    frames(1);
    // Only the hint is left now, so the tap finds nothing to press and says so in the log.
    run("tap-label\n");
    EXPECT_EQ(counter->taps, 1);
    EXPECT_TRUE(eng().log.contains("tap-label: no label to tap"));
    devicebuttons::destroyButton(hint);
    frames(1);
    EXPECT_EQ(labelCount(), 0);
}

TEST_F(ButtonsTest, AFixedCaptionDeviceInPreviewShowsNoLabelUntilPlaced) {
    GameObject* dev = device(anchor_);
    auto* d = dev->addComponent<FixedLabelDevice>();
    // Hiding comes before recreating: while hidden, recreateButton must leave `but` empty.
    d->forceButtonHide();
    d->recreateButton();
    EXPECT_FALSE(d->but);
    frames(1);
    EXPECT_EQ(labelCount(), 0);

    // Showing makes the label at once, without waiting for a frame.
    d->forceButtonShow();
    ASSERT_TRUE(d->but);
    EXPECT_EQ(d->but->text(), "打开");
    // Read before any Update has re-pinned it, so it is still at the starting height of 1.0: y is
    // 2 here, and 1.4 after the frames below.
    EXPECT_EQ(d->but->p, anchor_ + Vec3(0, 1.f, 0));
    frames(1);
    // Kept 0.4 above the device from then on, also when it moves.
    dev->transform().setPosition(anchor_ + Vec3(1, 0, 0));
    frames(1);
    EXPECT_EQ(d->but->p, anchor_ + Vec3(1, 0.4f, 0));
    EXPECT_EQ(labelCount(), 1);
}

}  // namespace
