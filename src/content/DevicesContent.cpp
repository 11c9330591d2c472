#include "content/DevicesContent.h"

#include <memory>
#include <string>

#include "devices/Cooker.h"
#include "devices/DeviceLabel.h"
#include "devices/SeedBox.h"
#include "devices/WaterPurifier.h"
#include "engine/Engine.h"
#include "engine/MeshBuilder.h"
#include "kinds/Palette.h"
#include "player/PlayerSystem.h"
#include "screens/UIGamePlayMain.h"

namespace {

// Placed objects stand with their origin on the floor top where the aim met it.
// The seed box turns about its local z when the player rotates it (like the other furniture that
// is not upright), so its root is laid with local +z up; its parts are modelled upright through
// the inverse turn.
const Quat kZUp = math::euler(-90.f, 0.f, 0.f);

std::shared_ptr<Material> material(const std::string& name, float emission = 0.f) {
    auto m = std::make_shared<Material>();
    m->name = name;
    m->emission = emission;
    return m;
}

GameObject* part(GameObject* parent, const std::string& name, std::shared_ptr<Mesh> mesh,
                 const Vec3& worldPos = Vec3(0), float emission = 0.f) {
    GameObject* o = parent->scene()->createObject(name, &parent->transform());
    // Built while the root stands at the origin: world placement is the part's place on the model.
    o->transform().setPositionAndRotation(worldPos, Quat(1, 0, 0, 0));
    if (mesh) {
        auto* r = o->addComponent<MeshRenderer>();
        r->mesh = std::move(mesh);
        r->materials.push_back(material("device_" + name, emission));
    }
    return o;
}

void addRenderer(GameObject* o, std::shared_ptr<Mesh> mesh, const std::string& name) {
    auto* r = o->addComponent<MeshRenderer>();
    r->mesh = std::move(mesh);
    r->materials.push_back(material(name));
}

// A box collider on the device layer, in the root's own frame.
void deviceCollider(GameObject* o, const Vec3& center, const Vec3& size) {
    auto* c = o->addComponent<BoxCollider>();
    c->center = center;
    c->size = size;
}

// A small fire: a bed of embers with three tongues of flame and a warm flickerless light.
GameObject* fire(GameObject* parent, const Vec3& at, float size, bool withLight) {
    MeshBuilder b("device_fire");
    b.cylinder({0, 0, 0}, 0.11f * size, 0.025f * size, 7, palette::Ember);
    b.cone({0, 0.02f * size, 0}, 0.09f * size, 0.22f * size, 6, palette::FireOrange);
    b.cone({0.05f * size, 0.02f * size, 0.03f * size}, 0.05f * size, 0.15f * size, 5, palette::FireYellow);
    b.cone({-0.05f * size, 0.02f * size, -0.02f * size}, 0.05f * size, 0.13f * size, 5, palette::FireRed);
    GameObject* f = part(parent, "Fire", b.build(), at, 1.f);
    if (withLight) {
        auto* light = f->addComponent<Light>();
        light->color = Vec3(palette::FireOrange);
        light->intensity = 1.2f;
        light->range = 4.f;
    }
    return f;
}

// ---- Water purifier: a still on a stone hearth. Salt water boils in the pot, the steam runs
// down a copper pipe and drips into a mug on the side shelf. ----

std::shared_ptr<Mesh> purifierBodyMesh() {
    MeshBuilder b("purifier_body");
    b.faceVariation(0.08f);
    // Hearth: a ring of stones around the fire.
    for (int i = 0; i < 7; ++i) {
        const float a = glm::radians(static_cast<float>(i) * 360.f / 7.f);
        b.box({0.2f * std::cos(a), 0.05f, 0.2f * std::sin(a)}, {0.11f, 0.1f, 0.09f},
              i % 2 ? palette::Stone : palette::StoneLight, math::euler(0, static_cast<float>(i) * -51.f, 0));
    }
    // Four legs of driftwood holding the pot over the fire.
    for (float x : {-0.2f, 0.2f})
        for (float z : {-0.2f, 0.2f})
            b.box({x, 0.2f, z}, {0.05f, 0.4f, 0.05f}, palette::Driftwood);
    b.box({0, 0.38f, 0}, {0.46f, 0.04f, 0.46f}, palette::WoodDark);
    // The pot and its lid, with a chimney knob.
    b.cylinder({0, 0.4f, 0}, 0.19f, 0.22f, 12, palette::MetalDark);
    b.cylinder({0, 0.6f, 0}, 0.2f, 0.03f, 12, palette::Metal);
    b.frustum({0, 0.63f, 0}, 0.17f, 0.05f, 0.1f, 12, palette::Metal);
    b.cylinder({0, 0.73f, 0}, 0.035f, 0.05f, 8, palette::Rust);
    // Copper pipe from the lid over to the mug shelf.
    b.box({0.2f, 0.72f, 0}, {0.3f, 0.035f, 0.035f}, palette::Rust, math::euler(0, 0, -20));
    b.box({0.36f, 0.6f, 0}, {0.035f, 0.18f, 0.035f}, palette::Rust);
    // The side shelf for the receiving mug.
    b.box({0.37f, 0.36f, 0}, {0.18f, 0.03f, 0.2f}, palette::WoodLight);
    b.box({0.37f, 0.18f, 0.08f}, {0.03f, 0.36f, 0.03f}, palette::Driftwood);
    b.box({0.37f, 0.18f, -0.08f}, {0.03f, 0.36f, 0.03f}, palette::Driftwood);
    return b.build();
}

std::shared_ptr<Mesh> waterDiscMesh(const char* name, float radius, const Vec4& colour) {
    MeshBuilder b(name);
    b.cylinder({0, 0, 0}, radius, 0.012f, 12, colour);
    return b.build();
}

std::shared_ptr<Mesh> mugMesh() {
    MeshBuilder b("purifier_mug");
    b.faceVariation(0.05f);
    b.cylinder({0, 0, 0}, 0.06f, 0.012f, 10, palette::WoodMid);
    // Staves around an open top, and a handle.
    for (int i = 0; i < 10; ++i) {
        const float a = glm::radians(static_cast<float>(i) * 36.f);
        b.box({0.055f * std::cos(a), 0.06f, 0.055f * std::sin(a)}, {0.036f, 0.12f, 0.012f},
              i % 2 ? palette::WoodMid : palette::WoodLight,
              math::euler(0, 90.f - static_cast<float>(i) * 36.f, 0));
    }
    b.box({0, 0.06f, 0.075f}, {0.015f, 0.07f, 0.025f}, palette::WoodDark);
    return b.build();
}

void buildPurifier(Scene& t) {
    GameObject* o = t.createObject("pfb_waterPurifier");
    o->setLayer(PlayerSystem::kDeviceLayer);
    addRenderer(o, purifierBodyMesh(), "device_purifier");
    deviceCollider(o, {0.08f, 0.4f, 0}, {0.66f, 0.8f, 0.5f});
    o->addComponent<WaterPurifier>();
    fire(o, {0, 0.01f, 0}, 1.1f, true)->setActive(false);
    // Salt water waits in the pot, seen through the open top under the lid's rim.
    part(o, "mug_water_src", waterDiscMesh("purifier_salt", 0.175f, palette::SeaShallow), {0, 0.585f, 0});
    part(o, "mug_body_dst", mugMesh(), {0.37f, 0.375f, 0});
    part(o, "mug_water_dst", waterDiscMesh("purifier_fresh", 0.05f, palette::rgb(0x9fd8ef)),
         {0.37f, 0.47f, 0});
    for (const char* n : {"mug_water_src", "mug_body_dst", "mug_water_dst"})
        o->transform().find(n)->gameObject()->setActive(false);
}

// ---- Cooker: a clay fire box with a grill on top. ----

std::shared_ptr<Mesh> cookerMesh() {
    MeshBuilder b("cooker_body");
    b.faceVariation(0.1f);
    const Vec4 clay = palette::rgb(0xb0704a), clayDark = palette::rgb(0x8a5236);
    // Three walls, open to the front so the fire shows.
    b.box({0, 0.17f, 0.2f}, {0.5f, 0.34f, 0.08f}, clay);
    b.box({-0.21f, 0.17f, 0}, {0.08f, 0.34f, 0.46f}, clayDark);
    b.box({0.21f, 0.17f, 0}, {0.08f, 0.34f, 0.46f}, clayDark);
    b.box({0, 0.02f, 0}, {0.5f, 0.04f, 0.46f}, palette::StoneDark);
    // The grill: a metal frame with five bars.
    b.box({0, 0.355f, -0.2f}, {0.46f, 0.03f, 0.03f}, palette::MetalDark);
    b.box({0, 0.355f, 0.2f}, {0.46f, 0.03f, 0.03f}, palette::MetalDark);
    for (int i = 0; i < 5; ++i)
        b.box({-0.16f + 0.08f * static_cast<float>(i), 0.36f, 0}, {0.018f, 0.018f, 0.42f}, palette::Metal);
    // Firewood stacked at the side.
    b.cylinder({0.32f, 0.03f, -0.1f}, 0.03f, 0.3f, 6, palette::Bark, math::euler(90, 0, 0));
    b.cylinder({0.32f, 0.03f, 0.02f}, 0.03f, 0.3f, 6, palette::WoodMid, math::euler(90, 0, 0));
    return b.build();
}

void buildCooker(Scene& t) {
    GameObject* o = t.createObject("pfb_cooker");
    o->setLayer(PlayerSystem::kDeviceLayer);
    addRenderer(o, cookerMesh(), "device_cooker");
    deviceCollider(o, {0, 0.19f, 0}, {0.56f, 0.38f, 0.5f});
    o->addComponent<Cooker>();
    fire(o, {0, 0.04f, -0.02f}, 1.f, true)->setActive(false);
}

// ---- Seed box: a planter of three soil beds; potato plants grow from its anchors. ----

std::shared_ptr<Mesh> seedBoxMesh() {
    MeshBuilder b("seedbox_body");
    b.faceVariation(0.08f);
    b.push(Vec3(0), glm::inverse(kZUp));
    // Planks around, soil inside, small feet.
    b.box({0, 0.13f, 0.17f}, {0.96f, 0.22f, 0.04f}, palette::WoodLight);
    b.box({0, 0.13f, -0.17f}, {0.96f, 0.22f, 0.04f}, palette::WoodPale);
    b.box({0.46f, 0.13f, 0}, {0.04f, 0.22f, 0.3f}, palette::WoodMid);
    b.box({-0.46f, 0.13f, 0}, {0.04f, 0.22f, 0.3f}, palette::WoodMid);
    b.box({0, 0.04f, 0}, {0.9f, 0.04f, 0.3f}, palette::WoodDark);
    b.box({0, 0.2f, 0}, {0.88f, 0.04f, 0.3f}, palette::Soil);
    for (float x : {-0.15f, 0.15f})
        b.box({x, 0.13f, 0.192f}, {0.03f, 0.2f, 0.012f}, palette::WoodDark);
    for (float x : {-0.42f, 0.42f})
        for (float z : {-0.13f, 0.13f})
            b.box({x, 0.01f, z}, {0.06f, 0.02f, 0.06f}, palette::WoodDark);
    b.pop();
    return b.build();
}

std::shared_ptr<Mesh> potatoPlantMesh() {
    MeshBuilder b("potato_plant");
    b.faceVariation(0.12f);
    // A low bush: stems fanning out, each with a leaf cluster, white flowers on top.
    for (int i = 0; i < 6; ++i) {
        const float yaw = static_cast<float>(i) * 60.f;
        const float h = i % 2 ? 0.24f : 0.3f;
        const Quat lean = math::euler(0, yaw, 0) * math::euler(0, 0, i % 2 ? 35.f : 22.f);
        b.cylinder({0, 0, 0}, 0.012f, h, 5, palette::LeafDark, lean);
        const Vec3 tip = lean * Vec3(0, h, 0);
        b.ellipsoid(tip, {0.085f, 0.04f, 0.06f}, i % 2 ? palette::Leaf : palette::LeafLight, 6, 3,
                    math::euler(0, yaw, 0));
    }
    b.ellipsoid({0, 0.3f, 0}, {0.075f, 0.06f, 0.075f}, palette::Leaf, 6, 3);
    for (const Vec3& f : {Vec3(0, 0.37f, 0), Vec3(0.06f, 0.33f, 0.04f), Vec3(-0.05f, 0.32f, -0.05f)})
        b.sphere(f, 0.022f, palette::Cloth, 5, 3);
    b.sphere({0, 0.385f, 0}, 0.01f, palette::FireYellow, 4, 2);
    return b.build();
}

void buildSeedBox(Scene& t) {
    GameObject* plant = t.createObject("pfb_potatoPlant");
    addRenderer(plant, potatoPlantMesh(), "device_potato_plant");

    GameObject* o = t.createObject("pfb_seedBox");
    o->setLayer(PlayerSystem::kDeviceLayer);
    o->transform().setRotation(kZUp);
    // The three anchors come first among the children: slot i grows at child i, on the soil.
    for (int i = 0; i < SeedBox::kSlotCount; ++i)
        part(o, "slot" + std::to_string(i), nullptr, {-0.29f + 0.29f * static_cast<float>(i), 0.22f, 0});
    addRenderer(o, seedBoxMesh(), "device_seedbox");
    // The box is upright in the world: in the root's frame, world up is +z and world +z is -y.
    deviceCollider(o, {0, 0, 0.13f}, {0.98f, 0.38f, 0.26f});
    o->addComponent<SeedBox>()->pfb_plant.reset(plant);
}

}  // namespace

void buildDeviceTemplates(Engine& engine) {
    Scene& t = engine.templates;
    buildPurifier(t);
    buildCooker(t);
    buildSeedBox(t);
}

void setupDeviceLabelTemplates(UIGamePlayMain* gamePlayScreen) {
    if (!gamePlayScreen) return;
    for (GameObject* tmpl : {gamePlayScreen->PrefabButton3D.get(), gamePlayScreen->PrefabHint3D.get()})
        if (tmpl && !tmpl->getComponent<DeviceLabel>()) tmpl->addComponent<DeviceLabel>();
    if (GameObject* h = gamePlayScreen->PrefabHint3D.get())
        h->getComponent<DeviceLabel>()->bIsHintOnly = true;
}
