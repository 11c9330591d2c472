#include "content/ItemContent.h"

#include <memory>
#include <string>

#include "content/CoreContent.h"
#include "engine/Engine.h"
#include "engine/MeshBuilder.h"
#include "items/CraftSystem.h"
#include "items/IconData.h"
#include "items/InventorySystem.h"
#include "items/Item.h"
#include "items/ItemSystem.h"
#include "kinds/Palette.h"

namespace {

// Floating items spawn with a pitch of -90 degrees, so their models are built with local +z up
// (local +y ends up pointing downstream-back, local +x stays across). The sea surface is z = 0.
const Quat kZUp = math::euler(-90.f, 0.f, 0.f);

// How often each kind turns up: the template list is drawn from uniformly, so a kind listed
// three times is three times as likely. Planks come most often because everything needs them;
// barrels and boxes are further thinned out by the spawner itself.
struct Listing {
    const char* name;
    int copies;
};
constexpr Listing kSpawnMix[] = {
    {"FloatingPlank", 3},  {"FloatingLeaves", 2},    {"FloatingScrap", 2},
    {"FloatingBarrel", 1}, {"FloatingWoodenBox", 1},
};

std::shared_ptr<Mesh> plankMesh() {
    MeshBuilder b("floating_plank");
    b.faceVariation(0.08f);
    // One board, a little under water, with a darker cross batten.
    b.box({0, 0, -0.01f}, {1.0f, 0.22f, 0.06f}, palette::WoodMid);
    b.box({0.3f, 0, 0.03f}, {0.06f, 0.2f, 0.03f}, palette::WoodDark);
    b.box({-0.32f, 0, 0.03f}, {0.06f, 0.2f, 0.03f}, palette::WoodDark);
    return b.build();
}

std::shared_ptr<Mesh> leavesMesh() {
    MeshBuilder b("floating_leaves");
    b.faceVariation(0.1f);
    // A loose bunch of palm fronds lying flat.
    b.ellipsoid({0, 0, 0.01f}, {0.34f, 0.1f, 0.025f}, palette::Leaf, 8, 3, math::euler(0, 0, 15));
    b.ellipsoid({0.05f, 0.08f, 0.02f}, {0.3f, 0.08f, 0.02f}, palette::LeafLight, 8, 3,
                math::euler(0, 0, -25));
    b.ellipsoid({-0.06f, -0.07f, 0.015f}, {0.28f, 0.09f, 0.02f}, palette::LeafDark, 8, 3,
                math::euler(0, 0, 60));
    b.box({0, 0, 0.02f}, {0.5f, 0.02f, 0.02f}, palette::Bark, math::euler(0, 0, 15));
    return b.build();
}

std::shared_ptr<Mesh> scrapMesh() {
    MeshBuilder b("floating_scrap");
    b.faceVariation(0.12f);
    // Two bent sheets of metal and a bit of pipe.
    b.box({0, 0, 0}, {0.45f, 0.3f, 0.03f}, palette::Scrap, math::euler(8, 0, 10));
    b.box({0.12f, 0.05f, 0.05f}, {0.28f, 0.2f, 0.025f}, palette::MetalDark, math::euler(-12, 0, -20));
    b.cylinder({-0.2f, -0.1f, 0.03f}, 0.035f, 0.35f, 6, palette::Rust, math::euler(0, 0, -90));
    return b.build();
}

std::shared_ptr<Mesh> barrelMesh() {
    MeshBuilder b("floating_barrel");
    b.faceVariation(0.06f);
    // A barrel on its side, axis across the current, half under water.
    const Quat side = math::euler(0, 0, -90);  // the cylinder's +y along local +x
    b.cylinder({-0.4f, 0, 0}, 0.3f, 0.8f, 10, palette::WoodMid, side);
    b.cylinder({-0.3f, 0, 0}, 0.315f, 0.06f, 10, palette::MetalDark, side);
    b.cylinder({0.24f, 0, 0}, 0.315f, 0.06f, 10, palette::MetalDark, side);
    return b.build();
}

std::shared_ptr<Mesh> woodenBoxMesh() {
    MeshBuilder b("floating_wooden_box");
    b.faceVariation(0.08f);
    // A nailed crate riding low in the water.
    b.box({0, 0, -0.05f}, {0.6f, 0.6f, 0.5f}, palette::WoodLight);
    for (float y : {-0.2f, 0.f, 0.2f})
        b.box({0, y, 0.201f}, {0.58f, 0.14f, 0.01f}, palette::WoodMid);
    b.box({0, -0.301f, -0.05f}, {0.62f, 0.01f, 0.1f}, palette::WoodDark);
    b.box({0, 0.301f, -0.05f}, {0.62f, 0.01f, 0.1f}, palette::WoodDark);
    return b.build();
}

GameObject* makeFloatingTemplate(Engine& engine, const std::string& name, ItemType type,
                                 std::shared_ptr<Mesh> mesh, const Vec3& colliderSize) {
    GameObject* o = engine.templates.createObject(name);
    o->tag = "Items";
    o->transform().setRotation(kZUp);
    o->addComponent<Item>()->type = type;
    // Moving, so that the nets' trigger volumes and the hook's contacts notice it.
    o->addComponent<Rigidbody>()->isKinematic = true;
    // A little larger than the model: a hook that brushes the item should catch it.
    o->addComponent<BoxCollider>()->size = colliderSize;
    auto* mr = o->addComponent<MeshRenderer>();
    mr->mesh = std::move(mesh);
    auto mat = std::make_shared<Material>();
    mat->name = "floating_item";
    mr->materials.push_back(mat);
    return o;
}

}  // namespace

void buildItemTemplates(Engine& engine) {
    makeFloatingTemplate(engine, "FloatingPlank", ItemType::Plank, plankMesh(), {1.1f, 0.35f, 0.3f});
    makeFloatingTemplate(engine, "FloatingLeaves", ItemType::Leaves, leavesMesh(), {0.7f, 0.4f, 0.3f});
    makeFloatingTemplate(engine, "FloatingScrap", ItemType::Scrap, scrapMesh(), {0.6f, 0.45f, 0.3f});
    makeFloatingTemplate(engine, "FloatingBarrel", ItemType::Barrel, barrelMesh(), {0.85f, 0.65f, 0.65f});
    makeFloatingTemplate(engine, "FloatingWoodenBox", ItemType::FloatingWoodenBox, woodenBoxMesh(),
                         {0.7f, 0.7f, 0.6f});

    // Icon identifiers: each field names the picture the view draws for it.
    engine.scene.createObject("IconData")->addComponent<IconData>();
}

void addInventorySystems(Engine& /*engine*/, Transform* systemsContainer) {
    addSystem<InventorySystem>(systemsContainer, "InventorySystem");
    addSystem<CraftSystem>(systemsContainer, "CraftSystem");
}

void addItemSystem(Engine& engine, Transform* systemsContainer) {
    auto* items = addSystem<ItemSystem>(systemsContainer, "ItemSystem");
    for (const Listing& l : kSpawnMix) {
        GameObject* t = engine.templates.find(l.name, true);
        for (int i = 0; t && i < l.copies; ++i)
            items->itemPrefabs.emplace_back(t);
    }
    // A gentle current: debris takes about a minute to pass a small raft from spawn to sinking.
    items->waterDirection = {0, 0, 1};
    items->waterSpeed = 0.5f;
}
