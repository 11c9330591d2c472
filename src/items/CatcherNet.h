#pragma once
#include "engine/Component.h"

class Collider;

// The net of a catcher floor: debris that drifts into its trigger volume stays in it.
class CatcherNet : public ComponentT<CatcherNet> {
public:
    void OnTriggerEnter(Collider* other) override;
};
