#include "content/PlayerContent.h"

#include <cmath>
#include <memory>
#include <string>

#include "content/CoreContent.h"
#include "engine/DesktopHostBridge.h"
#include "engine/Engine.h"
#include "engine/MeshBuilder.h"
#include "kinds/Palette.h"
#include "player/PlayerLifeFunctionsSystem.h"
#include "player/PlayerSystem.h"

namespace {

// Where the hand holds things, in camera space: low on the right, within arm's reach, so the
// model never hides the centre of the screen the look rays go through.
const Vec3 kHandPos{0.28f, -0.26f, 0.45f};
// Tools lean forward a little and inward, as if gripped.
const Quat kHandRot = math::euler(-10.f, -12.f, 0.f);

std::shared_ptr<Material> plainMaterial(const std::string& name, float emission = 0.f) {
    auto m = std::make_shared<Material>();
    m->name = name;
    m->emission = emission;
    return m;
}

GameObject* model(GameObject* parent, const std::string& name, std::shared_ptr<Mesh> mesh,
                  const Vec3& pos = kHandPos, const Quat& rot = kHandRot, float emission = 0.f) {
    GameObject* o = parent->scene()->createObject(name, &parent->transform());
    o->transform().setLocalPositionAndRotation(pos, rot);
    if (mesh) {
        auto* r = o->addComponent<MeshRenderer>();
        r->mesh = std::move(mesh);
        r->materials.push_back(plainMaterial("hand_" + name, emission));
        r->viewModel = true;
        r->castShadows = false;
    }
    return o;
}

// ---- models (origin at the grip, +z pointing away from the player, +y up) ----

std::shared_ptr<Mesh> hookMesh() {
    MeshBuilder b("hand_hook");
    b.faceVariation(0.06f);
    // A rope coil in the palm and a three-pronged scrap hook.
    b.cylinder({0, -0.03f, 0}, 0.045f, 0.05f, 10, palette::Rope);
    b.box({0, 0, 0.12f}, {0.025f, 0.025f, 0.2f}, palette::Metal);
    for (int i = 0; i < 3; ++i) {
        const float a = static_cast<float>(i) * 120.f;
        b.box({0, 0, 0.22f}, {0.02f, 0.02f, 0.1f}, palette::MetalDark, math::euler(-40.f, 0, a));
    }
    return b.build();
}

std::shared_ptr<Mesh> spearMesh() {
    MeshBuilder b("hand_spear");
    b.faceVariation(0.05f);
    b.cylinder({0, 0, -0.35f}, 0.018f, 1.0f, 6, palette::WoodMid, math::euler(90.f, 0, 0));
    b.cone({0, 0, 0.65f}, 0.035f, 0.16f, 6, palette::Metal, math::euler(90.f, 0, 0));
    b.cylinder({0, 0, 0.6f}, 0.024f, 0.05f, 6, palette::Rope, math::euler(90.f, 0, 0));
    return b.build();
}

// The mug is a cut-down can open at the top, so that the water in it shows from above.
constexpr float kMugBottom = -0.06f, kMugTop = 0.06f;
constexpr float kMugRadiusBottom = 0.05f, kMugRadiusTop = 0.055f, kMugWall = 0.006f;

std::shared_ptr<Mesh> mugMesh() {
    MeshBuilder b("hand_mug");
    constexpr int kSides = 10;
    const Vec3 c(0, 0, 0.05f);
    auto ring = [&](float r, float y, int i) {
        const float a = 2.f * math::kPi * static_cast<float>(i) / static_cast<float>(kSides);
        return c + Vec3(r * std::sin(a), y, r * std::cos(a));
    };
    const float ro0 = kMugRadiusBottom, ro1 = kMugRadiusTop;
    const float ri0 = ro0 - kMugWall, ri1 = ro1 - kMugWall;
    const float floorY = kMugBottom + kMugWall;
    for (int i = 0; i < kSides; ++i) {
        const int j = i + 1;
        const Vec4 shade = (i % 2) ? palette::Metal : palette::shade(palette::Metal, 0.92f);
        b.quad(ring(ro0, kMugBottom, i), ring(ro0, kMugBottom, j), ring(ro1, kMugTop, j),
               ring(ro1, kMugTop, i), shade);
        b.quad(ring(ri0, floorY, i), ring(ri1, kMugTop, i), ring(ri1, kMugTop, j), ring(ri0, floorY, j),
               palette::MetalDark);
        b.quad(ring(ro1, kMugTop, i), ring(ro1, kMugTop, j), ring(ri1, kMugTop, j), ring(ri1, kMugTop, i),
               palette::shade(palette::Metal, 1.1f));
        b.triangle(c + Vec3(0, kMugBottom, 0), ring(ro0, kMugBottom, j), ring(ro0, kMugBottom, i),
                   palette::MetalDark);
        b.triangle(c + Vec3(0, floorY, 0), ring(ri0, floorY, i), ring(ri0, floorY, j), palette::MetalDark);
    }
    b.faceVariation(0.05f);
    b.box({0.065f, 0.0f, 0.05f}, {0.02f, 0.07f, 0.015f}, palette::MetalDark);
    return b.build();
}

std::shared_ptr<Mesh> mugWaterMesh() {
    MeshBuilder b("hand_mug_water");
    // A little under the rim, inside the wall.
    b.cylinder({0, 0.038f, 0.05f}, kMugRadiusTop - kMugWall - 0.002f, 0.004f, 10, palette::SeaShallow);
    return b.build();
}

std::shared_ptr<Mesh> rodMesh() {
    MeshBuilder b("hand_rod");
    b.faceVariation(0.04f);
    b.cylinder({0, 0, 0}, 0.014f, 0.9f, 6, palette::WoodLight, math::euler(70.f, 0, 0));
    b.cylinder({0, 0, 0.05f}, 0.03f, 0.04f, 8, palette::MetalDark, math::euler(0, 0, 90.f));
    return b.build();
}

std::shared_ptr<Mesh> fishMesh(const Vec4& body, const Vec4& fin, float length) {
    MeshBuilder b("hand_fish");
    b.faceVariation(0.08f);
    b.ellipsoid({0, 0, 0}, {0.035f, 0.06f, length * 0.5f}, body, 8, 5);
    b.cone({0, 0, -length * 0.45f}, 0.05f, 0.08f, 4, fin, math::euler(-90.f, 0, 0));
    b.box({0, 0.06f, 0.02f}, {0.01f, 0.04f, 0.08f}, fin);
    return b.build();
}

std::shared_ptr<Mesh> potatoMesh(const Vec4& c) {
    MeshBuilder b("hand_potato");
    b.faceVariation(0.12f);
    b.ellipsoid({0, 0, 0.03f}, {0.055f, 0.045f, 0.07f}, c, 7, 5);
    return b.build();
}

std::shared_ptr<Mesh> axeMesh() {
    MeshBuilder b("hand_axe");
    b.faceVariation(0.06f);
    b.cylinder({0, -0.12f, 0}, 0.02f, 0.45f, 6, palette::WoodMid);
    // The blade points away from the player, as an axe is held ready to swing.
    b.extrude({{0, 0}, {0.14f, -0.04f}, {0.16f, 0.08f}, {0, 0.06f}}, 0.02f, palette::Metal,
              math::trs({0, 0.2f, 0.01f}, math::euler(0, -90.f, 0), Vec3(1)));
    return b.build();
}

std::shared_ptr<Mesh> hammerMesh() {
    MeshBuilder b("hand_hammer");
    b.faceVariation(0.06f);
    b.cylinder({0, -0.12f, 0}, 0.018f, 0.36f, 6, palette::WoodLight);
    b.box({0, 0.25f, 0.02f}, {0.05f, 0.05f, 0.16f}, palette::MetalDark);
    return b.build();
}

std::shared_ptr<Mesh> seedsMesh() {
    MeshBuilder b("hand_seeds");
    b.faceVariation(0.1f);
    // A few palm seeds in a leaf.
    b.ellipsoid({0, -0.02f, 0.04f}, {0.07f, 0.015f, 0.08f}, palette::Leaf, 8, 3);
    b.sphere({0.02f, 0.0f, 0.04f}, 0.022f, palette::Coconut, 6, 4);
    b.sphere({-0.025f, 0.0f, 0.06f}, 0.02f, palette::Coconut, 6, 4);
    b.sphere({0.0f, 0.005f, 0.01f}, 0.018f, palette::Coconut, 6, 4);
    return b.build();
}

std::shared_ptr<Mesh> crowbarMesh() {
    MeshBuilder b("hand_crowbar");
    b.faceVariation(0.05f);
    b.cylinder({0, -0.15f, 0}, 0.014f, 0.5f, 6, palette::Rust);
    b.box({0, 0.36f, 0.04f}, {0.025f, 0.025f, 0.1f}, palette::Rust, math::euler(30.f, 0, 0));
    return b.build();
}

std::shared_ptr<Mesh> torchMesh() {
    MeshBuilder b("hand_torch");
    b.faceVariation(0.06f);
    b.cylinder({0, -0.15f, 0}, 0.02f, 0.4f, 6, palette::WoodDark);
    b.cylinder({0, 0.2f, 0}, 0.035f, 0.07f, 8, palette::Cloth);
    return b.build();
}

std::shared_ptr<Mesh> flameMesh() {
    MeshBuilder b("hand_flame");
    b.cone({0, 0, 0}, 0.04f, 0.12f, 6, palette::FireOrange);
    b.cone({0, 0.01f, 0}, 0.025f, 0.09f, 6, palette::FireYellow);
    return b.build();
}

// Tuning of the vital stats and the hand.
void tunePlayer(PlayerSystem& ps) {
    // The Part's own numbers, kept here so that playtests can change them in one place.
    ps.spearForwardOfs = 0.25f;
    ps.spearSpeed = 2.f;
    ps.maxTime = 1.f;
    ps.maxSpawnDist = 2.f;
    ps.minRotTime = 0.25f;
    // A melee hit takes a quarter of a fresh element's health.
    ps.meleeDamage = 25;
}

}  // namespace

void installHostBridge(Engine& engine) {
    if (!engine.host) engine.host = std::make_unique<DesktopHostBridge>(&engine.log);
}

void addPlayerSystems(Engine& engine, Transform* systemsContainer) {
    addSystem<PlayerLifeFunctionsSystem>(systemsContainer, "PlayerLifeFunctionsSystem");
    PlayerSystem* ps = addSystem<PlayerSystem>(systemsContainer, "PlayerSystem");
    tunePlayer(*ps);

    Camera* camComp = engine.mainCamera.get();
    GameObject* cam = camComp ? camComp->gameObject() : engine.scene.find("Main Camera", true);
    if (!cam) return;

    ps->cam_hook.reset(model(cam, "cam_hook", hookMesh()));
    ps->cam_spear.reset(
        model(cam, "cam_spear", spearMesh(), kHandPos + Vec3(0, 0.02f, 0), math::euler(0, -4.f, 0)));
    // Tipped toward the eyes, so that the water in it shows.
    GameObject* mug =
        model(cam, "cam_mug", mugMesh(), kHandPos + Vec3(0, 0.04f, 0), math::euler(-25.f, 0, 0));
    model(mug, "mug_water", mugWaterMesh(), Vec3(0), Quat(1, 0, 0, 0));
    ps->cam_mug.reset(mug);
    GameObject* rod = model(cam, "cam_fishingRod", rodMesh());
    // The rod tip comes first among the rod's children: the line starts there.
    model(rod, "fishingRodEnd", nullptr, math::euler(70.f, 0, 0) * Vec3(0, 0.9f, 0), Quat(1, 0, 0, 0));
    ps->cam_fishingRod.reset(rod);
    ps->cam_fish.reset(model(cam, "cam_fish", fishMesh(palette::Fish, palette::SharkBack, 0.22f)));
    ps->cam_fish_cooked.reset(
        model(cam, "cam_fish_cooked", fishMesh(palette::FishCooked, palette::WoodDark, 0.22f)));
    ps->cam_fish2.reset(
        model(cam, "cam_fish2", fishMesh(palette::shade(palette::Fish, 0.8f), palette::Leaf, 0.18f)));
    ps->cam_fish2_cooked.reset(
        model(cam, "cam_fish2_cooked",
              fishMesh(palette::shade(palette::FishCooked, 0.9f), palette::WoodDark, 0.18f)));
    ps->cam_potato.reset(model(cam, "cam_potato", potatoMesh(palette::Potato)));
    ps->cam_potato_cooked.reset(model(cam, "cam_potato_cooked", potatoMesh(palette::PotatoBaked)));
    ps->cam_axe.reset(model(cam, "cam_axe", axeMesh()));
    ps->cam_hammer.reset(model(cam, "cam_hammer", hammerMesh()));
    ps->cam_seeds.reset(model(cam, "cam_seeds", seedsMesh()));
    ps->cam_crowbar.reset(model(cam, "cam_crowbar", crowbarMesh()));
    GameObject* torch = model(cam, "cam_torch", torchMesh());
    // The flame is the torch's first child: lit while it is active.
    GameObject* flame = model(torch, "flame", flameMesh(), Vec3(0, 0.27f, 0), Quat(1, 0, 0, 0), 1.f);
    auto* light = flame->addComponent<Light>();
    light->color = Vec3(palette::FireOrange);
    light->intensity = 1.5f;
    light->range = 6.f;
    flame->setActive(false);
    ps->cam_torch.reset(torch);

    // The placing previews are the device and furniture templates, found by their names.
    Scene& t = engine.templates;
    auto tmpl = [&](const char* name) { return Ref<GameObject>(t.find(name, true)); };
    ps->pfb_waterPurifier = tmpl("pfb_waterPurifier");
    ps->pfb_cooker = tmpl("pfb_cooker");
    ps->pfb_seedBox = tmpl("pfb_seedBox");
    ps->pfb_palmBox = tmpl("pfb_palmBox");
    ps->pfb_table = tmpl("pfb_table");
    ps->pfb_bench = tmpl("pfb_bench");
    ps->pfb_chair = tmpl("pfb_chair");
    ps->pfb_standingTorch = tmpl("pfb_standingTorch");
    ps->pfb_chest = tmpl("pfb_chest");
    ps->pfb_bed = tmpl("pfb_bed");
}
