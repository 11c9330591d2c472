#include "content/FurnitureContent.h"

#include <memory>
#include <string>

#include "devices/BedScript.h"
#include "devices/ChairScript.h"
#include "devices/Chest.h"
#include "devices/PalmBox.h"
#include "devices/SimpleBenchScript.h"
#include "devices/StandingTorchScript.h"
#include "devices/TableScript.h"
#include "engine/Engine.h"
#include "engine/MeshBuilder.h"
#include "items/PlacedItem.h"
#include "kinds/Palette.h"
#include "player/PlayerSystem.h"

namespace {

// Most placed things stand on their local z axis (the player turns them about it while placing);
// the chest stands on y. Models are drawn y-up and turned into the z-up frame here.
const Quat kZUp = math::euler(-90.f, 0.f, 0.f);

// The plank deck is busy; furniture reads best a shade lighter or darker than it.
const Vec4 kFrame = palette::WoodDark;
const Vec4 kBoard = palette::WoodMid;
const Vec4 kLight = palette::WoodLight;

class Model {
public:
    Model(const std::string& name, bool zUp) : b_(name), zUp_(zUp) {
        if (zUp_) b_.push(Vec3(0), glm::inverse(kZUp));
        b_.faceVariation(0.07f);
    }
    MeshBuilder& operator*() { return b_; }
    MeshBuilder* operator->() { return &b_; }
    std::shared_ptr<Mesh> build() const { return b_.build(); }

private:
    MeshBuilder b_;
    bool zUp_;
};

// A point given y-up, in the frame of an object that stands on z (or not).
Vec3 local(const Vec3& v, bool zUp) {
    return zUp ? Vec3(v.x, -v.z, v.y) : v;
}

void addBox(GameObject* o, const Vec3& center, const Vec3& size, bool zUp) {
    auto* c = o->addComponent<BoxCollider>();
    c->center = local(center, zUp);
    c->size = zUp ? Vec3(size.x, size.z, size.y) : size;
}

void addRenderer(GameObject* o, std::shared_ptr<Mesh> mesh, const std::string& material,
                 float emission = 0.f) {
    auto* mr = o->addComponent<MeshRenderer>();
    mr->mesh = std::move(mesh);
    auto m = std::make_shared<Material>();
    m->name = material;
    m->emission = emission;
    if (emission > 0.f) mr->castShadows = false;
    mr->materials.push_back(std::move(m));
}

GameObject* makeTemplate(Engine& engine, const std::string& name, ItemType kind, bool zUp) {
    GameObject* o = engine.templates.createObject(name);
    o->setLayer(PlayerSystem::kDeviceLayer);
    if (zUp) o->transform().setRotation(kZUp);
    // Every copy knows what it was made from: the save, the registry and the shark ask.
    o->addComponent<PlacedItem>()->type = kind;
    return o;
}

GameObject* child(GameObject* parent, const std::string& name, const Vec3& localPos) {
    GameObject* c = parent->scene()->createObject(name, &parent->transform());
    c->transform().setLocalPosition(localPos);
    c->setLayer(parent->layer());
    return c;
}

// Four corner legs under a top of `w` x `d` at height `h`.
void legs(MeshBuilder& b, float w, float d, float h, float thick, const Vec4& col) {
    for (float sx : {-1.f, 1.f})
        for (float sz : {-1.f, 1.f})
            b.box({sx * (w * 0.5f - thick), h * 0.5f, sz * (d * 0.5f - thick)}, {thick, h, thick}, col);
}

// ---- Palm box -------------------------------------------------------------------------------

constexpr float kPalmBoxSize = 0.9f;
constexpr float kPalmBoxHeight = 0.45f;
constexpr float kSoilTop = kPalmBoxHeight - 0.05f;

std::shared_ptr<Mesh> palmBoxMesh() {
    Model m("palm_box", true);
    const float s = kPalmBoxSize, h = kPalmBoxHeight;
    // Three courses of planks on each side, corner posts, a rim, and soil inside.
    for (int i = 0; i < 3; ++i) {
        const float y = 0.075f + i * 0.14f;
        const Vec4 col = i % 2 ? kBoard : kLight;
        m->box({0, y, s * 0.5f - 0.03f}, {s - 0.08f, 0.13f, 0.05f}, col);
        m->box({0, y, -s * 0.5f + 0.03f}, {s - 0.08f, 0.13f, 0.05f}, col);
        m->box({s * 0.5f - 0.03f, y, 0}, {0.05f, 0.13f, s - 0.08f}, col);
        m->box({-s * 0.5f + 0.03f, y, 0}, {0.05f, 0.13f, s - 0.08f}, col);
    }
    for (float sx : {-1.f, 1.f})
        for (float sz : {-1.f, 1.f})
            m->box({sx * (s * 0.5f - 0.04f), h * 0.5f + 0.01f, sz * (s * 0.5f - 0.04f)},
                   {0.09f, h + 0.02f, 0.09f}, kFrame);
    m->box({0, kSoilTop - 0.06f, 0}, {s - 0.12f, 0.12f, s - 0.12f}, palette::Soil);
    // A few lumps so the soil does not look like a lid.
    m->ellipsoid({0.15f, kSoilTop, -0.1f}, {0.14f, 0.04f, 0.12f}, palette::shade(palette::Soil, 1.15f), 6, 3);
    m->ellipsoid({-0.18f, kSoilTop, 0.14f}, {0.12f, 0.035f, 0.1f}, palette::shade(palette::Soil, 0.9f), 6, 3);
    return m.build();
}

// The tree at half its grown size: the box shows it at scale 2 once it is ready.
std::shared_ptr<Mesh> palmTreeMesh() {
    Model m("palm_tree", true);
    // A trunk of ringed segments leaning a little more the higher they are.
    Vec3 base(0.f);
    float lean = 0.f;
    float r = 0.06f;
    for (int i = 0; i < 5; ++i) {
        const float len = 0.22f;
        const Quat tilt = math::euler(0.f, 0.f, -lean);
        m->frustum(base, r, r * 0.88f, len, 7,
                   i % 2 ? palette::PalmTrunk : palette::shade(palette::PalmTrunk, 0.85f), tilt);
        base += tilt * Vec3(0, len, 0);
        lean += 4.f;
        r *= 0.88f;
    }
    // Coconuts under the crown.
    for (int i = 0; i < 3; ++i) {
        const float a = glm::radians(40.f + 120.f * static_cast<float>(i));
        m->sphere(base + Vec3(std::cos(a) * 0.06f, -0.05f, std::sin(a) * 0.06f), 0.045f, palette::Coconut, 6,
                  4);
    }
    // Eight drooping fronds, each two flattened leaves at a bend.
    for (int i = 0; i < 8; ++i) {
        const float yaw = 45.f * static_cast<float>(i) + (i % 2 ? 12.f : 0.f);
        const Vec4 col = i % 3 == 0 ? palette::LeafLight : (i % 3 == 1 ? palette::Leaf : palette::LeafDark);
        const Quat dir = math::euler(0.f, yaw, 0.f);
        const Quat up = dir * math::euler(0.f, 0.f, 0.f);
        const Vec3 out1 = dir * Vec3(0, 0.03f, 0.16f);
        m->ellipsoid(base + out1, {0.05f, 0.012f, 0.19f}, col, 6, 3, up * math::euler(-12.f, 0.f, 0.f));
        const Vec3 out2 = dir * Vec3(0, -0.04f, 0.42f);
        m->ellipsoid(base + out2, {0.045f, 0.01f, 0.14f}, palette::shade(col, 0.92f), 6, 3,
                     up * math::euler(28.f, 0.f, 0.f));
    }
    return m.build();
}

void buildPalmBox(Engine& engine) {
    GameObject* o = makeTemplate(engine, "pfb_palmBox", ItemType::PalmBox, true);
    addRenderer(o, palmBoxMesh(), "furniture_palm_box");
    addBox(o, {0, kPalmBoxHeight * 0.5f, 0}, {kPalmBoxSize, kPalmBoxHeight, kPalmBoxSize}, true);
    // The tree is the box's first child; a collider of its own takes the axe.
    GameObject* tree = child(o, "PalmTree", local({0, kSoilTop, 0}, true));
    addRenderer(tree, palmTreeMesh(), "furniture_palm_tree");
    addBox(tree, {0.05f, 0.55f, 0}, {0.4f, 1.1f, 0.4f}, true);
    tree->setActive(false);
    auto* pb = o->addComponent<PalmBox>();
    pb->palmModel.reset(tree);
}

// ---- Chest ----------------------------------------------------------------------------------

constexpr Vec3 kChestSize{0.8f, 0.55f, 0.5f};

std::shared_ptr<Mesh> chestMesh() {
    Model m("chest", false);
    const Vec3 s = kChestSize;
    const float bodyH = s.y * 0.68f;
    // Body of horizontal boards, a lid a shade lighter, iron bands and a lock.
    m->box({0, bodyH * 0.5f, 0}, {s.x, bodyH, s.z}, kBoard);
    for (float y : {bodyH * 0.33f, bodyH * 0.66f})
        m->box({0, y, 0}, {s.x + 0.01f, 0.012f, s.z + 0.01f}, kFrame);
    const float lidH = s.y - bodyH;
    m->box({0, bodyH + lidH * 0.35f, 0}, {s.x + 0.03f, lidH * 0.7f, s.z + 0.03f}, kLight);
    m->box({0, bodyH + lidH * 0.82f, 0}, {s.x, lidH * 0.36f, s.z * 0.7f}, kLight);
    for (float x : {-s.x * 0.32f, s.x * 0.32f}) {
        m->box({x, s.y * 0.5f, 0}, {0.05f, s.y + 0.02f, s.z + 0.04f}, palette::MetalDark);
        m->box({x, s.y + 0.005f, 0}, {0.05f, 0.02f, s.z * 0.72f}, palette::MetalDark);
    }
    m->box({0, bodyH, s.z * 0.5f + 0.02f}, {0.09f, 0.12f, 0.03f}, palette::Metal);
    m->box({0, bodyH - 0.03f, s.z * 0.5f + 0.036f}, {0.025f, 0.03f, 0.01f}, palette::Eye);
    // Feet so it does not sit in the deck's wet.
    legs(*m, s.x, s.z, 0.03f, 0.08f, kFrame);
    return m.build();
}

void buildChest(Engine& engine) {
    GameObject* o = makeTemplate(engine, "pfb_chest", ItemType::Chest, false);
    addRenderer(o, chestMesh(), "furniture_chest");
    addBox(o, {0, kChestSize.y * 0.5f, 0}, kChestSize, false);
    o->addComponent<Chest>();
}

// ---- Bed ------------------------------------------------------------------------------------

std::shared_ptr<Mesh> bedMesh() {
    Model m("bed", true);
    const float w = 0.95f, l = 1.9f, frameH = 0.3f;
    // A low plank frame, a thatch-stuffed mattress, a pillow, a folded blanket.
    m->box({0, frameH * 0.55f, 0}, {w, 0.12f, l}, kBoard);
    legs(*m, w, l, frameH * 0.5f, 0.09f, kFrame);
    m->box({0, 0.42f, -l * 0.5f + 0.04f}, {w + 0.04f, 0.84f, 0.08f}, kFrame);  // headboard
    m->box({0, 0.27f, l * 0.5f - 0.04f}, {w + 0.04f, 0.54f, 0.08f}, kFrame);   // footboard
    m->box({0, 0.56f, -l * 0.5f + 0.04f}, {w + 0.1f, 0.06f, 0.12f}, kLight);   // cap of the headboard
    m->box({0, frameH + 0.08f, 0.02f}, {w - 0.08f, 0.14f, l - 0.2f}, palette::Thatch);
    m->ellipsoid({0, frameH + 0.2f, -l * 0.5f + 0.3f}, {0.3f, 0.07f, 0.15f}, palette::Cloth, 8, 4);
    m->box({0, frameH + 0.17f, 0.35f}, {w - 0.04f, 0.05f, l * 0.5f}, palette::ClothRed);
    m->box({0, frameH + 0.2f, 0.1f}, {w - 0.04f, 0.03f, 0.08f}, palette::shade(palette::ClothRed, 1.2f));
    return m.build();
}

void buildBed(Engine& engine) {
    GameObject* o = makeTemplate(engine, "pfb_bed", ItemType::Bed, true);
    addRenderer(o, bedMesh(), "furniture_bed");
    addBox(o, {0, 0.3f, 0}, {0.95f, 0.6f, 1.9f}, true);
    o->addComponent<BedScript>();
}

// ---- Table, bench, chair --------------------------------------------------------------------

std::shared_ptr<Mesh> tableMesh() {
    Model m("table", true);
    const float w = 1.0f, d = 0.7f, h = 0.75f;
    // Three boards for a top, a skirt under it, four sturdy legs.
    for (int i = 0; i < 3; ++i)
        m->box({0, h - 0.025f, -d / 3.f + static_cast<float>(i) * d / 3.f}, {w, 0.05f, d / 3.f - 0.01f},
               i == 1 ? kLight : kBoard);
    m->box({0, h - 0.09f, d * 0.5f - 0.06f}, {w - 0.12f, 0.08f, 0.03f}, kFrame);
    m->box({0, h - 0.09f, -d * 0.5f + 0.06f}, {w - 0.12f, 0.08f, 0.03f}, kFrame);
    legs(*m, w - 0.06f, d - 0.06f, h - 0.05f, 0.07f, kFrame);
    return m.build();
}

std::shared_ptr<Mesh> benchMesh() {
    Model m("bench", true);
    const float w = 1.3f, d = 0.36f, h = 0.45f;
    m->box({0, h - 0.03f, -0.08f}, {w, 0.06f, d * 0.5f - 0.01f}, kLight);
    m->box({0, h - 0.03f, 0.09f}, {w, 0.06f, d * 0.5f - 0.01f}, kBoard);
    // Two slab legs with a stretcher between them.
    for (float x : {-w * 0.38f, w * 0.38f})
        m->box({x, (h - 0.06f) * 0.5f, 0}, {0.07f, h - 0.06f, d - 0.04f}, kFrame);
    m->box({0, 0.12f, 0}, {w * 0.76f, 0.06f, 0.05f}, kFrame);
    return m.build();
}

std::shared_ptr<Mesh> chairMesh() {
    Model m("chair", true);
    const float w = 0.46f, d = 0.46f, seat = 0.46f;
    m->box({0, seat - 0.025f, 0}, {w, 0.05f, d}, kLight);
    legs(*m, w, d, seat - 0.05f, 0.05f, kFrame);
    // The back stands on the chair's -z side, two posts and three slats.
    for (float x : {-w * 0.5f + 0.025f, w * 0.5f - 0.025f})
        m->box({x, seat + 0.25f, -d * 0.5f + 0.025f}, {0.05f, 0.5f, 0.05f}, kFrame);
    for (int i = 0; i < 3; ++i)
        m->box({0, seat + 0.14f + 0.14f * static_cast<float>(i), -d * 0.5f + 0.025f},
               {w - 0.05f, 0.07f, 0.03f}, i == 2 ? kLight : kBoard);
    return m.build();
}

void buildSimple(Engine& engine, const char* name, ItemType kind, std::shared_ptr<Mesh> mesh,
                 const std::string& material, const Vec3& size) {
    GameObject* o = makeTemplate(engine, name, kind, true);
    addRenderer(o, std::move(mesh), material);
    addBox(o, {0, size.y * 0.5f, 0}, size, true);
    if (kind == ItemType::Table) o->addComponent<TableScript>();
    if (kind == ItemType::Bench) o->addComponent<SimpleBenchScript>();
    if (kind == ItemType::Chair) o->addComponent<ChairScript>();
}

// ---- Standing torch -------------------------------------------------------------------------

constexpr float kTorchHeight = 1.45f;

std::shared_ptr<Mesh> torchPoleMesh() {
    Model m("standing_torch", true);
    // A driftwood pole in a cross foot, wrapped with rope under an iron bowl.
    m->box({0, 0.03f, 0}, {0.45f, 0.06f, 0.08f}, kFrame);
    m->box({0, 0.03f, 0}, {0.08f, 0.06f, 0.45f}, kFrame);
    m->cylinder({0, 0.f, 0}, 0.045f, kTorchHeight - 0.1f, 7, palette::Driftwood);
    for (float y : {0.9f, 1.0f, 1.1f})
        m->cylinder({0, y, 0}, 0.052f, 0.04f, 7, palette::Rope);
    m->frustum({0, kTorchHeight - 0.12f, 0}, 0.05f, 0.14f, 0.12f, 8, palette::MetalDark);
    m->cylinder({0, kTorchHeight - 0.02f, 0}, 0.12f, 0.02f, 8, palette::Ember);
    return m.build();
}

std::shared_ptr<Mesh> flameMesh(float scale, const Vec4& outer, const Vec4& inner) {
    Model m("torch_flame", true);
    m->cone({0, 0, 0}, 0.1f * scale, 0.32f * scale, 7, outer);
    m->cone({0.04f * scale, 0, 0.02f * scale}, 0.06f * scale, 0.2f * scale, 6, outer, math::euler(0, 0, -12));
    m->cone({-0.03f * scale, 0, -0.03f * scale}, 0.06f * scale, 0.24f * scale, 6, inner,
            math::euler(8, 0, 10));
    return m.build();
}

void buildStandingTorch(Engine& engine) {
    GameObject* o = makeTemplate(engine, "pfb_standingTorch", ItemType::StandingTorch, true);
    addRenderer(o, torchPoleMesh(), "furniture_standing_torch");
    addBox(o, {0, kTorchHeight * 0.5f, 0}, {0.3f, kTorchHeight, 0.3f}, true);
    GameObject* fire = child(o, "Fire", local({0, kTorchHeight - 0.02f, 0}, true));
    addRenderer(fire, flameMesh(1.f, palette::FireOrange, palette::FireRed), "torch_fire", 1.f);
    GameObject* fireEx = child(fire, "FireEx", Vec3(0));
    addRenderer(fireEx, flameMesh(0.6f, palette::FireYellow, palette::FireOrange), "torch_fire_core", 1.f);
    // A warm light that reaches the deck around the torch, not the whole raft.
    GameObject* light = child(fireEx, "TorchLight", local({0, 0.25f, 0}, true));
    auto* l = light->addComponent<Light>();
    l->type = Light::Type::Point;
    l->color = Vec3(palette::FireOrange);
    l->intensity = 1.6f;
    l->range = 6.f;
    light->setActive(false);
    o->addComponent<StandingTorchScript>();
}

}  // namespace

void buildFurnitureTemplates(Engine& engine) {
    buildPalmBox(engine);
    buildChest(engine);
    buildBed(engine);
    buildSimple(engine, "pfb_table", ItemType::Table, tableMesh(), "furniture_table", {1.0f, 0.75f, 0.7f});
    buildSimple(engine, "pfb_bench", ItemType::Bench, benchMesh(), "furniture_bench", {1.3f, 0.45f, 0.36f});
    buildSimple(engine, "pfb_chair", ItemType::Chair, chairMesh(), "furniture_chair", {0.46f, 0.96f, 0.46f});
    buildStandingTorch(engine);
}
