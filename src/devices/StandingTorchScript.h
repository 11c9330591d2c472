#pragma once
#include "engine/Component.h"
#include "engine/Ref.h"

class GameObject;

// A torch on a pole that lights up at night. Its model holds a child "Fire" with a child "FireEx"
// whose first child is the light.
class StandingTorchScript : public ComponentT<StandingTorchScript> {
public:
    Ref<GameObject> fire;
    Ref<GameObject> fireEx;
    Ref<GameObject> light;

    void Start() override;
    void Update() override;
    void remapRefs(const RefRemap& m) override;
    // Shows or hides the flames.
    void setEnabled(bool b);
    // Looks up the named children (done on start; safe to call again).
    void findParts();
};
