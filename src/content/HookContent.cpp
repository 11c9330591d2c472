#include "content/HookContent.h"

#include <memory>

#include "engine/Engine.h"
#include "engine/MeshBuilder.h"
#include "kinds/Palette.h"
#include "player/FishingRodFloater.h"
#include "player/HookAndRod.h"
#include "player/HookLogic.h"
#include "player/PlayerSystem.h"

namespace {

// The hook catches what it passes near: a generous box, so that dragging it past a plank's end
// still snags the plank.
const Vec3 kHookColliderSize{0.6f, 0.5f, 0.6f};

// The float object is small and its model large, so that the fish model hung from it at the
// rod's fixed scale of 8 comes out life-size.
constexpr float kFloatScale = 0.125f;

std::shared_ptr<Mesh> floatMesh() {
    MeshBuilder b("fishing_float");
    b.faceVariation(0.05f);
    // A red and white bobber with a little stick on top, at eight times its size.
    const float s = 1.f / kFloatScale;
    b.sphere({0, -0.01f * s, 0}, 0.035f * s, palette::ClothRed, 8, 5);
    b.cylinder({0, 0.0f, 0}, 0.036f * s, 0.012f * s, 8, palette::Cloth);
    b.cylinder({0, 0.012f * s, 0}, 0.006f * s, 0.05f * s, 5, palette::WoodDark);
    return b.build();
}

// The thrown hook travels along its negative right axis. The hand model points along +z, so the
// hook object is turned a quarter to the right and its model a quarter back: it looks the same in
// the hand, and flies where it points.
void setUpHookObject(GameObject* hook) {
    Transform& t = hook->transform();
    t.setLocalRotation(t.localRotation() * math::euler(0.f, 90.f, 0.f));
    if (MeshRenderer* r = hook->getComponent<MeshRenderer>()) {
        GameObject* modelObj = hook->scene()->createObject("HookModel", &t);
        modelObj->transform().setLocalRotation(math::euler(0.f, -90.f, 0.f));
        modelObj->addComponentCopy(*r);
        Destroy(r);
    }
    hook->addComponent<Rigidbody>()->isKinematic = true;
    auto* c = hook->addComponent<BoxCollider>();
    c->size = kHookColliderSize;
    // Only the pull-back switches it on.
    c->setEnabled(false);
    hook->addComponent<HookLogic>();
}

}  // namespace

void buildHookAndRod(Engine& engine, Transform* systemsContainer) {
    PlayerSystem* ps = systemsContainer->gameObject()->getComponentInChildren<PlayerSystem>(true);
    if (!ps) return;
    auto* hr = ps->gameObject()->addComponent<HookAndRod>();
    hr->hookDownForce = Vec3(0, -0.2f, 0);
    if (GameObject* hook = ps->cam_hook.get()) setUpHookObject(hook);

    GameObject* f = engine.scene.createObject("FishingRodFloater");
    f->transform().setLocalScale(Vec3(kFloatScale));
    auto* fr = f->addComponent<MeshRenderer>();
    fr->mesh = floatMesh();
    auto mat = std::make_shared<Material>();
    mat->name = "fishing_float";
    fr->materials.push_back(mat);
    f->addComponent<FishingRodFloater>();
    f->setActive(false);
    hr->fishingRodFloater.reset(f);
}
