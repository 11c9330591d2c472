#pragma once
#include "core/SceneSingleton.h"
#include "core/UIElements.h"
#include "engine/Component.h"
#include "engine/Math.h"

// The on-screen joystick of control mode 1: dragging on its background sets the move direction.
class RaftJoystick : public ComponentT<RaftJoystick>, public SceneSingleton<RaftJoystick> {
public:
    // x sideways, z forward, y always 0.
    static Vec3 inputDir;

    UIImage imgBg;
    UIImage joystickImg;
    // The background's rectangle on the screen (pixels from the bottom-left): where its own
    // origin (the pivot) sits, and its size.
    Vec2 bgPivotScreen{160.f, 160.f};
    Vec2 bgSize{220.f, 220.f};
    // The knob's position relative to the background's pivot.
    Vec2 knobAnchoredPosition{0};

    ~RaftJoystick() override;
    void Awake() override;
    void Start() override;

    void OnPointerDown(const Vec2& screenPos) { OnDrag(screenPos); }
    void OnDrag(const Vec2& screenPos);
    void OnPointerUp() { ResetJoystick(); }
    void ResetJoystick();

    // The screen point in the background's own coordinates; false when it cannot be converted.
    bool screenPointToLocal(const Vec2& screenPos, Vec2& local) const;
};
