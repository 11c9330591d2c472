#pragma once
#include "core/SceneSingleton.h"
#include "engine/Component.h"
#include "engine/Math.h"

// The four arrow buttons of control mode 2. Pressing sets an axis, releasing clears it.
class ArrayController : public ComponentT<ArrayController>, public SceneSingleton<ArrayController> {
public:
    // x forward/backward, y sideways.
    static Vec2 moveVec;

    ~ArrayController() override;
    void Awake() override;

    void Array_Up_Down() { moveVec.x = 1.f; }
    void Array_Up_Up() { moveVec.x = 0.f; }
    void Array_Bottom_Down() { moveVec.x = -1.f; }
    void Array_Bottom_Up() { moveVec.x = 0.f; }
    void Array_Left_Down() { moveVec.y = -1.f; }
    void Array_Left_Up() { moveVec.y = 0.f; }
    void Array_Right_Down() { moveVec.y = 1.f; }
    void Array_Right_Up() { moveVec.y = 0.f; }
    void Reset() { moveVec = Vec2(0); }
};
