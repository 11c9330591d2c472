#pragma once
#include <string>

#include "core/UIElements.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"

class GameObject;

// What a device offers its label: a tap on the label arrives here. Every component of the
// label's owner that has this interface hears the tap.
class IClicked3DText {
public:
    virtual ~IClicked3DText() = default;
    virtual void OnClicked3DText() = 0;
};

// The floating label of a device: pinned to a world point, drawn on the interface layer, shrinking
// to nothing as the camera backs away. The view draws it from `screenPos`, `scale` and `caption`
// and calls MyOnClick when it is pressed.
class DeviceLabel : public ComponentT<DeviceLabel> {
public:
    // The clickable button; taps reach it only while it is interactable.
    UIButton b;
    // The caption (the text of the button's first child).
    UIText caption;
    // World point the label hangs at.
    Vec3 p{0.f};
    Ref<GameObject> owner;
    float fadeEndDist = 3.5f;
    bool bIsHintOnly = false;

    // Where the label sits this frame: pixels from the bottom-left of the screen, and its
    // uniform scale (0 = hidden).
    Vec2 screenPos{0.f};
    float scale = 0.f;

    void SetButton3DPos(const Vec3& v) { p = v; }
    void SetOwner(GameObject* go);
    void SetButton3DText(const std::string& s);
    const std::string& text() const { return caption.text; }
    // The tap: every component of the owner that listens hears it.
    void MyOnClick();
    // Placed this frame where a tap can press it (shown at a size above zero).
    bool isTappable() const;

    // Projects the anchor through the main camera; runs after everything moved this frame.
    void LateUpdate() override;
    void updatePlacement();
};

// The label a tap at `screenPoint` (pixels from the bottom-left) presses: among the button labels
// that can be tapped and lie on the screen, the one nearest to the point; none when there is none.
DeviceLabel* findNearestTappableLabel(const Vec2& screenPoint);
