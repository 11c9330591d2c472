#include "content/BuildContent.h"

#include <memory>
#include <string>
#include <vector>

#include "building/BuildSystem.h"
#include "building/Buildable.h"
#include "content/CoreContent.h"
#include "engine/Engine.h"
#include "engine/MeshBuilder.h"
#include "items/CatcherNet.h"
#include "kinds/Palette.h"

namespace {

// World geometry of an element, in its own frame (slot centre on the floor's grid height, the
// wall side facing -z at rotation 0).
constexpr float kFloorTop = 0.15f;      // walkable top a hand above the waves
constexpr float kFloorBottom = -0.25f;  // deep enough that the shark's surface rays meet it
constexpr float kTopSkin = 0.1f;        // thickness of the walkable top's own collider
constexpr float kStoreyTop = 1.75f;     // walls stop under the next floor's underside
constexpr float kWallThick = 0.1f;
constexpr float kEdge = 0.5f - kWallThick * 0.5f;  // wall centre line on the cell's -z edge
// A door's frame leaves an opening 0.8 wide and 1.55 high, room for a walker with a hand to spare.
constexpr float kDoorPost = 0.1f;                      // width of each post
constexpr float kDoorPostX = 0.5f - kDoorPost * 0.5f;  // posts flush with the cell's sides
constexpr float kDoorLintel = 0.1f;                    // a plank over the opening, under the next floor

struct Cost {
    ItemType type;
    int count;
};

// Building costs. A floor is the everyday piece: a few planks and a rope, about one wave of
// debris. Upper storeys and extras cost a little more, the catcher mostly rope for its net.
const std::vector<Cost> kFloorCost = {{ItemType::Plank, 4}, {ItemType::Rope, 1}};
const std::vector<Cost> kStairsCost = {{ItemType::Plank, 6}, {ItemType::Rope, 2}, {ItemType::Nails, 2}};
const std::vector<Cost> kWallCost = {{ItemType::Plank, 4}, {ItemType::Rope, 1}};
const std::vector<Cost> kWindowCost = {{ItemType::Plank, 4}, {ItemType::Rope, 1}, {ItemType::Nails, 2}};
const std::vector<Cost> kBalustradeCost = {{ItemType::Plank, 2}, {ItemType::Rope, 1}};
const std::vector<Cost> kCatcherCost = {{ItemType::Plank, 3}, {ItemType::Rope, 4}, {ItemType::Scrap, 1}};
const std::vector<Cost> kDoorCost = {{ItemType::Plank, 5}, {ItemType::Nails, 2}, {ItemType::Scrap, 1}};
const std::vector<Cost> kPillarCost = {{ItemType::Plank, 3}, {ItemType::Rope, 1}};
const std::vector<Cost> kBeamCost = {{ItemType::Plank, 2}, {ItemType::Rope, 1}};
const std::vector<Cost> kLadderCost = {{ItemType::Plank, 3}, {ItemType::Rope, 2}};

std::shared_ptr<Material> woodMaterial(const std::string& name) {
    auto m = std::make_shared<Material>();
    m->name = name;
    return m;
}

BoxCollider* addBox(GameObject* o, const Vec3& center, const Vec3& size) {
    auto* c = o->addComponent<BoxCollider>();
    c->center = center;
    c->size = size;
    return c;
}

GameObject* child(GameObject* parent, const std::string& name, const Vec3& localPos = Vec3(0),
                  const Quat& localRot = Quat(1, 0, 0, 0)) {
    GameObject* c = parent->scene()->createObject(name, &parent->transform());
    c->transform().setLocalPositionAndRotation(localPos, localRot);
    return c;
}

GameObject* makeElement(Engine& engine, const std::string& name, BuildableType type,
                        const std::vector<Cost>& cost, std::shared_ptr<Mesh> mesh, bool batched) {
    GameObject* o = engine.templates.createObject(name);
    Buildable* b = o->addComponent<Buildable>();
    b->type = type;
    for (const Cost& c : cost) {
        b->reqTypes.push_back(c.type);
        b->reqCnts.push_back(c.count);
    }
    auto* mr = o->addComponent<MeshRenderer>();
    mr->mesh = std::move(mesh);
    mr->materials.push_back(woodMaterial("raft_" + std::string(buildableTypeName(type))));
    mr->batchStatic = batched;
    return o;
}

// A walkable top of its own, tagged so that placing devices and the player's footing know it.
void addWalkableTop(GameObject* o) {
    GameObject* top = child(o, "Top");
    top->tag = "BuildableGround";
    addBox(top, {0, kFloorTop - kTopSkin * 0.5f, 0}, {1.f, kTopSkin, 1.f});
}

// ---- models ----

void plankDeck(MeshBuilder& b, float y0, float y1) {
    // Five planks across with thin gaps, on two cross beams. What nobody can see is left out: the
    // planks' undersides (on the board), the beams' tops (under the planks), the board's edges.
    const float w = 0.2f;
    b.omitSides(MeshBuilder::NegY);
    for (int i = 0; i < 5; ++i) {
        const float x = -0.4f + static_cast<float>(i) * w;
        const Vec4& col = (i % 2 == 0) ? palette::WoodLight : palette::WoodPale;
        b.box({x, (y0 + y1) * 0.5f + 0.04f, 0}, {w - 0.02f, y1 - y0 - 0.08f, 0.98f}, col);
    }
    b.omitSides(MeshBuilder::PosY);
    b.box({0, y0 + 0.04f, -0.3f}, {1.f, 0.08f, 0.12f}, palette::WoodDark);
    b.box({0, y0 + 0.04f, 0.3f}, {1.f, 0.08f, 0.12f}, palette::WoodDark);
    // Dark boards close the gaps a little under the top, above the highest wave crest (0.11), so
    // the sea never shows between the planks.
    b.omitSides(MeshBuilder::NegX | MeshBuilder::PosX | MeshBuilder::NegZ | MeshBuilder::PosZ);
    b.box({0, y1 - 0.03f, 0}, {1.f, 0.02f, 1.f}, palette::WoodWet);
    b.omitSides(0);
}

std::shared_ptr<Mesh> floorMesh() {
    MeshBuilder b("raft_floor");
    b.faceVariation(0.06f);
    plankDeck(b, kFloorBottom + 0.1f, kFloorTop);
    const auto floatsFrom = static_cast<uint32_t>(b.triangleCount() * 3);
    // Floats under the deck keep it riding on the sea (their tops are hidden under the planks).
    b.omitSides(MeshBuilder::PosY);
    b.cylinder({-0.3f, kFloorBottom, -0.3f}, 0.12f, 0.2f, 7, palette::Driftwood);
    b.cylinder({0.3f, kFloorBottom, 0.3f}, 0.12f, 0.2f, 7, palette::Driftwood);
    b.omitSides(0);
    auto mesh = b.build();
    mesh->tileSize = 1.f;
    mesh->underTileFrom = floatsFrom;
    return mesh;
}

std::shared_ptr<Mesh> catcherFrameMesh() {
    MeshBuilder b("raft_catcher");
    b.faceVariation(0.06f);
    const float y = kFloorTop - 0.06f;
    b.box({0, y, -0.44f}, {1.f, 0.12f, 0.12f}, palette::WoodMid);
    b.box({0, y, 0.44f}, {1.f, 0.12f, 0.12f}, palette::WoodMid);
    b.box({-0.44f, y, 0}, {0.12f, 0.12f, 0.76f}, palette::WoodMid);
    b.box({0.44f, y, 0}, {0.12f, 0.12f, 0.76f}, palette::WoodMid);
    for (float x : {-0.44f, 0.44f})
        for (float z : {-0.44f, 0.44f})
            b.box({x, -0.2f, z}, {0.08f, 0.5f, 0.08f}, palette::WoodDark);
    return b.build();
}

std::shared_ptr<Mesh> netMesh() {
    MeshBuilder b("catcher_net");
    // A sagging grid of rope under the frame.
    for (int i = 0; i < 5; ++i) {
        const float t = -0.36f + static_cast<float>(i) * 0.18f;
        b.box({t, -0.3f, 0}, {0.02f, 0.02f, 0.8f}, palette::Rope);
        b.box({0, -0.3f, t}, {0.8f, 0.02f, 0.02f}, palette::Rope);
    }
    b.box({0, -0.45f, 0}, {0.8f, 0.02f, 0.8f}, palette::shade(palette::Rope, 0.8f));
    return b.build();
}

std::shared_ptr<Mesh> stairsMesh() {
    MeshBuilder b("raft_stairs");
    b.faceVariation(0.05f);
    // Nine steps climbing from the stair's own cell over the two cells toward -z, up one storey.
    const int steps = 9;
    const float run = 3.f / static_cast<float>(steps);
    const float rise = 2.f / static_cast<float>(steps);
    for (int i = 0; i < steps; ++i) {
        const float z = 0.5f - run * (static_cast<float>(i) + 0.5f);
        const float y = kFloorTop + rise * static_cast<float>(i + 1);
        b.box({0, y - 0.04f, z}, {0.9f, 0.08f, run - 0.02f}, i % 2 ? palette::WoodLight : palette::WoodPale);
    }
    // The same slope as the ramp the player walks on: rising toward -z with the steps.
    const Quat slope = math::euler(math::Rad2Deg * std::atan2(2.f, 3.f), 0, 0);
    for (float x : {-0.47f, 0.47f})
        b.box({x, kFloorTop + 1.f - 0.1f, -1.f}, {0.06f, 0.14f, 3.7f}, palette::WoodDark, slope);
    return b.build();
}

std::shared_ptr<Mesh> wallMesh(bool window) {
    MeshBuilder b(window ? "raft_wall_window" : "raft_wall");
    b.faceVariation(0.06f);
    const float h = kStoreyTop - kFloorTop;
    if (!window) {
        for (int i = 0; i < 5; ++i) {
            const float x = -0.4f + static_cast<float>(i) * 0.2f;
            // Butted edge to edge: a seam of light between the boards reads as a hole. The sides
            // where two boards meet are never seen; only the wall's two ends keep theirs.
            b.omitSides((i > 0 ? MeshBuilder::NegX : 0u) | (i < 4 ? MeshBuilder::PosX : 0u));
            b.box({x, kFloorTop + h * 0.5f, -kEdge}, {0.2f, h, kWallThick},
                  i % 2 ? palette::WoodMid : palette::WoodLight);
        }
        b.omitSides(0);
    } else {
        const float sill = kFloorTop + 0.8f, lintel = kFloorTop + 1.35f;
        b.box({0, (kFloorTop + sill) * 0.5f, -kEdge}, {1.f, sill - kFloorTop, kWallThick}, palette::WoodMid);
        b.box({0, (lintel + kStoreyTop) * 0.5f, -kEdge}, {1.f, kStoreyTop - lintel, kWallThick},
              palette::WoodMid);
        b.box({-0.39f, (sill + lintel) * 0.5f, -kEdge}, {0.22f, lintel - sill, kWallThick},
              palette::WoodLight);
        b.box({0.39f, (sill + lintel) * 0.5f, -kEdge}, {0.22f, lintel - sill, kWallThick},
              palette::WoodLight);
        b.box({0, (sill + lintel) * 0.5f, -kEdge}, {0.04f, lintel - sill, 0.04f}, palette::WoodDark);
    }
    b.box({0, kStoreyTop - 0.04f, -kEdge}, {1.f, 0.08f, kWallThick + 0.04f}, palette::WoodDark);
    return b.build();
}

std::shared_ptr<Mesh> balustradeMesh() {
    MeshBuilder b("raft_balustrade");
    const float top = kFloorTop + 0.9f;
    b.box({0, top - 0.04f, -kEdge}, {1.f, 0.08f, 0.12f}, palette::WoodMid);
    b.box({0, kFloorTop + 0.45f, -kEdge}, {1.f, 0.06f, 0.06f}, palette::WoodLight);
    for (float x : {-0.45f, -0.15f, 0.15f, 0.45f})
        b.box({x, (kFloorTop + top) * 0.5f, -kEdge}, {0.07f, top - kFloorTop, 0.07f}, palette::WoodDark);
    return b.build();
}

std::shared_ptr<Mesh> doorFrameMesh() {
    MeshBuilder b("raft_door");
    const float h = kStoreyTop - kFloorTop;
    b.box({-kDoorPostX, kFloorTop + h * 0.5f, -kEdge}, {kDoorPost, h, kWallThick}, palette::WoodMid);
    b.box({kDoorPostX, kFloorTop + h * 0.5f, -kEdge}, {kDoorPost, h, kWallThick}, palette::WoodMid);
    b.box({0, kStoreyTop - kDoorLintel * 0.5f, -kEdge}, {1.f, kDoorLintel, kWallThick}, palette::WoodMid);
    // The leaf stands ajar on its hinge, so the doorway is passable.
    const Quat ajar = math::euler(0, -75.f, 0);
    const float open = 2.f * kDoorPostX - kDoorPost;  // the opening's width
    const float leafH = h - kDoorLintel - 0.02f;
    b.push({-open * 0.5f, 0, -kEdge}, ajar);
    b.box({open * 0.5f, kFloorTop + leafH * 0.5f, 0}, {open - 0.02f, leafH, 0.06f}, palette::WoodLight);
    b.box({open - 0.08f, kFloorTop + 0.75f, 0.05f}, {0.05f, 0.05f, 0.05f}, palette::Metal);
    b.pop();
    return b.build();
}

std::shared_ptr<Mesh> pillarMesh() {
    MeshBuilder b("raft_pillar");
    b.faceVariation(0.05f);
    b.cylinder({0, kFloorTop, 0}, 0.1f, kStoreyTop + 0.3f - kFloorTop, 8, palette::Bark);
    b.cylinder({0, kFloorTop + 0.3f, 0}, 0.11f, 0.06f, 8, palette::Rope);
    b.cylinder({0, kStoreyTop - 0.2f, 0}, 0.11f, 0.06f, 8, palette::Rope);
    return b.build();
}

std::shared_ptr<Mesh> beamMesh() {
    MeshBuilder b("raft_pillar_horizontal");
    // Across the cell along z, resting on the walls (or the pillar) under its ends.
    b.cylinder({0, kStoreyTop - 0.08f, -0.5f}, 0.08f, 1.f, 8, palette::Bark, math::euler(90.f, 0, 0));
    return b.build();
}

std::shared_ptr<Mesh> ladderMesh() {
    MeshBuilder b("raft_ladder");
    const float h = 2.f + 0.1f;  // up through the opening to the floor above
    const float z = -kEdge + 0.12f;
    b.box({-0.25f, kFloorTop + h * 0.5f, z}, {0.06f, h, 0.06f}, palette::WoodDark);
    b.box({0.25f, kFloorTop + h * 0.5f, z}, {0.06f, h, 0.06f}, palette::WoodDark);
    for (int i = 0; i < 7; ++i)
        b.box({0, kFloorTop + 0.25f + 0.3f * static_cast<float>(i), z}, {0.5f, 0.04f, 0.05f},
              palette::WoodLight);
    return b.build();
}

// ---- templates ----

GameObject* makeFloor(Engine& e) {
    GameObject* o = makeElement(e, "prefab_floor", BuildableType::Floor, kFloorCost, floorMesh(), true);
    addBox(o, {0, (kFloorBottom + kFloorTop - kTopSkin) * 0.5f, 0},
           {1.f, kFloorTop - kTopSkin - kFloorBottom, 1.f});
    addWalkableTop(o);
    return o;
}

GameObject* makeCatcher(Engine& e) {
    GameObject* o = makeElement(e, "prefab_catcher", BuildableType::Floor_Catcher, kCatcherCost,
                                catcherFrameMesh(), true);
    // The net comes first among the children: the build preview hides child 0.
    GameObject* net = child(o, "Net");
    net->addComponent<CatcherNet>();
    auto* trap = addBox(net, {0, -0.2f, 0}, {0.9f, 0.6f, 0.9f});
    trap->isTrigger = true;
    auto* nr = net->addComponent<MeshRenderer>();
    nr->mesh = netMesh();
    nr->materials.push_back(woodMaterial("catcher_net"));
    nr->batchStatic = true;
    // Frame posts down into the water, for the shark's look-ahead rays.
    addBox(o, {0, (kFloorBottom + kFloorTop - kTopSkin) * 0.5f, 0},
           {1.f, kFloorTop - kTopSkin - kFloorBottom, 0.1f});
    addWalkableTop(o);
    return o;
}

GameObject* makeStairs(Engine& e) {
    GameObject* o = makeElement(e, "prefab_stairs", BuildableType::Stairs, kStairsCost, stairsMesh(), true);
    // One sloped ramp collider from the foot cell up to the landing: 2 up over 3 across.
    const float angle = math::Rad2Deg * std::atan2(2.f, 3.f);
    GameObject* ramp = child(o, "Ramp", {0, kFloorTop + 1.f - 0.05f, -1.f}, math::euler(angle, 0, 0));
    addBox(ramp, {0, 0, 0}, {0.9f, 0.1f, std::sqrt(13.f)});
    return o;
}

GameObject* makeWallLike(Engine& e, const std::string& name, BuildableType type,
                         const std::vector<Cost>& cost, std::shared_ptr<Mesh> mesh, float height,
                         bool batched) {
    GameObject* o = makeElement(e, name, type, cost, std::move(mesh), batched);
    addBox(o, {0, kFloorTop + height * 0.5f, -kEdge}, {1.f, height, kWallThick});
    return o;
}

GameObject* makeDoor(Engine& e) {
    GameObject* o = makeElement(e, "prefab_door", BuildableType::Door, kDoorCost, doorFrameMesh(), false);
    const float h = kStoreyTop - kFloorTop;
    addBox(o, {-kDoorPostX, kFloorTop + h * 0.5f, -kEdge}, {kDoorPost, h, kWallThick});
    GameObject* side = child(o, "FrameRight");
    addBox(side, {kDoorPostX, kFloorTop + h * 0.5f, -kEdge}, {kDoorPost, h, kWallThick});
    GameObject* lintel = child(o, "Lintel");
    addBox(lintel, {0, kStoreyTop - kDoorLintel * 0.5f, -kEdge}, {1.f, kDoorLintel, kWallThick});
    return o;
}

GameObject* makePillar(Engine& e) {
    GameObject* o = makeElement(e, "prefab_pillar", BuildableType::Pillar, kPillarCost, pillarMesh(), true);
    addBox(o, {0, (kFloorTop + kStoreyTop + 0.3f) * 0.5f, 0}, {0.2f, kStoreyTop + 0.3f - kFloorTop, 0.2f});
    return o;
}

GameObject* makeBeam(Engine& e) {
    GameObject* o = makeElement(e, "prefab_pillar_horizontal", BuildableType::PillarHorizontal, kBeamCost,
                                beamMesh(), true);
    addBox(o, {0, kStoreyTop - 0.08f, 0}, {0.16f, 0.16f, 1.f});
    return o;
}

GameObject* makeLadder(Engine& e) {
    GameObject* o = makeElement(e, "prefab_ladder", BuildableType::Ladder, kLadderCost, ladderMesh(), true);
    addBox(o, {0, kFloorTop + 1.05f, -kEdge + 0.12f}, {0.6f, 2.1f, 0.1f});
    return o;
}

GameObject* aimingPlane(Engine& engine, const std::string& name, float y) {
    GameObject* o = engine.scene.createObject(name);
    o->setLayer(BuildSystem::kAimLayer);
    o->transform().setPosition({0, y, 0});
    // Wide enough for any raft the aim can reach; a trigger, so nothing stands or floats on it.
    auto* c = o->addComponent<BoxCollider>();
    c->size = {4000.f, 0.02f, 4000.f};
    c->isTrigger = true;
    return o;
}

}  // namespace

void buildBuildTemplates(Engine& engine) {
    for (GameObject* o : {makeFloor(engine), makeStairs(engine),
                          makeWallLike(engine, "prefab_wall", BuildableType::Wall, kWallCost, wallMesh(false),
                                       kStoreyTop - kFloorTop, true),
                          makeCatcher(engine),
                          makeWallLike(engine, "prefab_wall_balustrade", BuildableType::WallBalustrade,
                                       kBalustradeCost, balustradeMesh(), 0.9f, true),
                          makeWallLike(engine, "prefab_wall_window", BuildableType::WallWithWindow,
                                       kWindowCost, wallMesh(true), kStoreyTop - kFloorTop, true),
                          makeDoor(engine), makePillar(engine), makeBeam(engine), makeLadder(engine)})
        o->setLayerRecursively(BuildSystem::kRaftLayer);
}

void addBuildSystem(Engine& engine, Transform* systemsContainer) {
    buildBuildTemplates(engine);
    auto* bs = addSystem<BuildSystem>(systemsContainer, "BuildSystem");
    Scene& t = engine.templates;
    auto tmpl = [&](const char* name) { return Ref<GameObject>(t.find(name, true)); };
    bs->prefab_floor = tmpl("prefab_floor");
    bs->prefab_stairs = tmpl("prefab_stairs");
    bs->prefab_wall = tmpl("prefab_wall");
    bs->prefab_catcher = tmpl("prefab_catcher");
    bs->prefab_wall_window = tmpl("prefab_wall_window");
    bs->prefab_wall_balustrade = tmpl("prefab_wall_balustrade");
    bs->prefab_door = tmpl("prefab_door");
    bs->prefab_pillar = tmpl("prefab_pillar");
    bs->prefab_pillar_horizontal = tmpl("prefab_pillar_horizontal");
    bs->prefab_ladder = tmpl("prefab_ladder");
    bs->staticWorldParent.reset(engine.scene.createObject("StaticWorld"));
    bs->placingPlane.reset(aimingPlane(engine, "placingPlane", 0.f));
    bs->placingPlaneTop.reset(aimingPlane(engine, "placingPlaneTop", BuildSystem::GRID_Y));

    // Behind the main menu: two rows of eighteen floors.
    for (int32_t i = 0; i < 18; ++i) {
        bs->displayRaft.push_back({BuildableType::Floor, i, 0, 0, 0});
        bs->displayRaft.push_back({BuildableType::Floor, i, 0, 1, 0});
    }
    // A new map starts on four floors.
    bs->startRaft = {{BuildableType::Floor, 0, 0, 0, 0},
                     {BuildableType::Floor, 1, 0, 0, 0},
                     {BuildableType::Floor, 1, 0, 1, 0},
                     {BuildableType::Floor, 0, 0, 1, 0}};
}
