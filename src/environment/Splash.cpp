/*
 * Builds a short-lived splash from plain scene objects and animates it by hand. At creates a root
 * at sea level, parents the drops and the foam ring to it, and starts the sound if a clip is set.
 * Update then moves each drop under gravity, widens and fades the ring by age, and destroys the
 * root once the lifetime is over. Meshes and the spray material are shared by all splashes, while
 * each ring has its own material.
 */
#include "environment/Splash.h"

#include <algorithm>

#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/MeshBuilder.h"
#include "engine/Render.h"

std::shared_ptr<AudioClip> Splash::clip;

namespace {
const Vec4 kFoam{0.92f, 0.96f, 1.f, 1.f};
constexpr float kGravity = 9.8f;
constexpr float kRingLift = 0.06f;   // over the smaller waves
constexpr float kRingSpread = 1.6f;  // how far the ring grows, times the size
// The fastest drop, at size 1, leaves at 3 * 1.4 = 4.2 and is back after about 2 * 4.2 / 9.8 =
// 0.86 seconds, just inside this limit.
constexpr float kDropLife = 0.9f;    // the spray is down again by then
constexpr int kFewestDrops = 5;
constexpr int kMoreDropsPerSize = 12;
// The player's own fall throws the spray up through the eye; a drop that close would fill the
// view with one flat white face, so drops nearer the camera than this are not drawn.
constexpr float kNearestDropToEye = 1.f;

std::shared_ptr<Mesh> dropMesh() {
    static std::shared_ptr<Mesh> m = [] {
        MeshBuilder b("splash_drop");
        b.box({0, 0, 0}, {0.05f, 0.05f, 0.05f}, Vec4(1));
        return b.build();
    }();
    return m;
}

std::shared_ptr<Mesh> ringMesh() {
    static std::shared_ptr<Mesh> m = [] {
        MeshBuilder b("splash_ring");
        b.cylinder({0, 0, 0}, 0.5f, 0.01f, 14, Vec4(1));
        return b.build();
    }();
    return m;
}

std::shared_ptr<Material> dropLook() {
    static std::shared_ptr<Material> m = [] {
        auto mat = std::make_shared<Material>();
        mat->name = "splash_spray";
        mat->color = kFoam;
        mat->unlit = true;
        return mat;
    }();
    return m;
}
}  // namespace

Splash* Splash::At(const Vec3& where, float size) {
    Engine& e = engine();
    // The drop count, speeds, ring growth and volume below are all tuned for this range.
    size = std::clamp(size, 0.f, 1.f);
    GameObject* o = e.scene.createObject("Splash");
    o->transform().setPosition(Vec3(where.x, 0.f, where.z));
    auto* s = o->addComponent<Splash>();
    s->size = size;

    // The cast drops the fraction: size 0 gives 5 drops, 0.5 gives 11 and 1 gives 17.
    const int n = kFewestDrops + static_cast<int>(kMoreDropsPerSize * size);
    for (int i = 0; i < n; ++i) {
        GameObject* d = e.scene.createObject("SplashDrop", &o->transform());
        d->transform().setLocalPosition(Vec3(0, 0.02f, 0));
        d->transform().setLocalScale(Vec3(0.6f + size));
        auto* r = d->addComponent<MeshRenderer>();
        r->mesh = dropMesh();
        r->materials.push_back(dropLook());
        r->castShadows = false;
        const float a = e.random.range(0.f, 2.f * math::kPi);
        const float out = e.random.range(0.3f, 1.2f) * (0.5f + size);
        const float up = e.random.range(1.5f, 3.f) * (0.6f + size * 0.8f);
        s->drops.push_back({Ref<GameObject>(d), Vec3(std::cos(a) * out, up, std::sin(a) * out)});
    }

    GameObject* ring = e.scene.createObject("SplashRing", &o->transform());
    ring->transform().setLocalPosition(Vec3(0, kRingLift, 0));
    auto* rr = ring->addComponent<MeshRenderer>();
    rr->mesh = ringMesh();
    // Update changes this material's alpha, so sharing it would make every ring fade together.
    s->ringLook_ = std::make_shared<Material>();
    s->ringLook_->name = "splash_ring";
    s->ringLook_->color = kFoam;
    s->ringLook_->transparent = true;
    rr->materials.push_back(s->ringLook_);
    rr->castShadows = false;
    s->ring.reset(ring);

    if (clip) {
        auto* src = o->addComponent<AudioSource>();
        src->spatialBlend = 1.f;
        src->maxDistance = 40.f;
        src->playOneShot(clip, 0.35f + 0.65f * size);
    }
    return s;
}

void Splash::Update() {
    const float dt = gameTime().deltaTime;
    age += dt;
    const Camera* cam = engine().mainCamera.get();
    for (Drop& d : drops) {
        GameObject* g = d.obj.get();
        if (!g || !g->activeSelf()) continue;
        d.velocity.y -= kGravity * dt;
        Transform& t = g->transform();
        t.setLocalPosition(t.localPosition() + d.velocity * dt);
        // A landed drop is switched off, and the activeSelf check above then skips it in later
        // frames.
        if (t.localPosition().y < 0.f || age > kDropLife) g->setActive(false);
        // Only the renderer is toggled, so a drop near the eye keeps falling and shows again once
        // it is far enough away.
        if (MeshRenderer* r = g->getComponent<MeshRenderer>(); r && cam)
            r->setEnabled(glm::distance(t.position(), cam->transform()->position()) > kNearestDropToEye);
    }
    if (GameObject* r = ring.get()) {
        const float k = std::min(age / kDropLife, 1.f);
        // At size 1 the ring's scale goes from 0.3 to 0.3 + 1.6 * 1.4 = 2.54 as k runs from 0 to
        // 1.
        const float grow = 0.3f + kRingSpread * (0.4f + size) * k;
        r->transform().setLocalScale(Vec3(grow, 1.f, grow));
        if (ringLook_) ringLook_->color.w = 0.8f * (1.f - k);
    }
    if (age >= lifetime) Destroy(gameObject());
}
