#include "content/WorldContent.h"

#include "engine/Engine.h"

namespace {
// Layer of the water surface.
constexpr int kWaterLayer = 4;
// Far wider than any raft or throw, so a look ray toward the sea always lands on it.
constexpr float kWaterExtent = 6000.f;
// A thick slab whose top is the sea surface: a ray from above meets it at y = 0 exactly.
constexpr float kWaterThickness = 1.f;
}  // namespace

std::vector<GameObject*> buildWorld(Engine& engine) {
    Scene& s = engine.scene;
    std::vector<GameObject*> variants;
    for (const char* name : {"WaterPlane", "WaterProDaytime"}) {
        GameObject* w = s.createObject(name);
        w->setLayer(kWaterLayer);
        w->transform().setPosition({0, 0, 0});
        auto* box = w->addComponent<BoxCollider>();
        box->size = {kWaterExtent, kWaterThickness, kWaterExtent};
        box->center = {0, -kWaterThickness * 0.5f, 0};
        variants.push_back(w);
    }
    // Only the default variant is shown until the options pick one.
    variants[1]->setActive(false);
    return variants;
}
