#pragma once
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"

struct AudioClip;
class GameObject;
struct Material;

// Where something falls into the sea: spray that flies up and drops back, a ring of foam that
// spreads and fades, and a splash heard from the spot. It removes itself when done.
class Splash : public ComponentT<Splash> {
public:
    // The sound of it; set with the scene's sounds.
    static std::shared_ptr<AudioClip> clip;
    // A splash of `size` (0 a pebble .. 1 a person) at the sea surface under `where`.
    static Splash* At(const Vec3& where, float size);

    float size = 0.5f;
    float age = 0.f;
    float lifetime = 1.2f;  // long enough for the sound to ring out
    struct Drop {
        Ref<GameObject> obj;
        Vec3 velocity{0};
    };
    std::vector<Drop> drops;
    Ref<GameObject> ring;

    void Update() override;

private:
    std::shared_ptr<Material> ringLook_;
};
