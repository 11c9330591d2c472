#include "building/Buildable.h"

#include <algorithm>
#include <memory>

#include "building/BuildSystem.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/MeshBuilder.h"
#include "engine/Render.h"
#include "engine/Tr.h"
#include "environment/Splash.h"

namespace {
// A thin dark film just over the deck: the wood looks soaked and torn where the shark has been.
const Vec4 kDamageShade{0.1f, 0.07f, 0.05f, 1.f};
constexpr float kMostShade = 0.7f;  // opacity of the film on an element about to break
constexpr float kShadeLift = 0.005f;
constexpr float kPlanksSplash = 0.6f;  // a few planks: less than a person, more than the hook
constexpr float kAtTheSea = 0.5f;      // a slot this low stands in the waves

std::shared_ptr<Mesh> damageShadeMesh() {
    static std::shared_ptr<Mesh> mesh = [] {
        MeshBuilder b("raft_damage");
        b.box({0, 0, 0}, {0.98f, 0.004f, 0.98f}, Vec4(1));
        return b.build();
    }();
    return mesh;
}

// Whether the planks of a broken element reach the sea: at the water line, or with no deck below
// it in its column to catch them (a floor does not catch itself).
bool fallsIntoTheSea(const Buildable& b, const BuildSystem* bs, float height) {
    if (b.gridY == 0 || height <= kAtTheSea) return true;
    if (!bs) return false;
    for (int32_t y = isGroundKind(b.type) ? b.gridY - 1 : b.gridY; y >= 0; --y)
        if (bs->isTileOrStairsTopAt(b.gridX, y, b.gridZ) ||
            bs->isBuildableOfTypeAt_anyrot(BuildableType::Floor_Catcher, b.gridX, y, b.gridZ))
            return false;
    return true;
}
}  // namespace

bool Buildable::applyDamage(int d) {
    BuildSystem* bs = BuildSystem::Singleton;
    if (type == BuildableType::Floor && bs && bs->countBuildablesForType(BuildableType::Floor) <= 1)
        return false;
    health -= d;
    if (health > 0) {
        showDamage();
        return false;
    }
    // The broken planks drop where the element stood; over water they splash.
    if (const Vec3 at = transform()->position(); fallsIntoTheSea(*this, bs, at.y))
        Splash::At(at, kPlanksSplash);
    if (bs) bs->onBuildableDestroyed(this);
    Destroy(gameObject());
    return true;
}

void Buildable::Start() {
    // A damaged element loaded from a map shows its damage at once.
    if (health < kFullHealth) showDamage();
}

void Buildable::showDamage() {
    if (!bOnGrid || (type != BuildableType::Floor && type != BuildableType::Floor_Catcher)) return;
    const float worn = std::clamp(1.f - static_cast<float>(health) / kFullHealth, 0.f, 1.f);
    GameObject* shade = damageShade_.get();
    if (!shade) {
        if (worn <= 0.f) return;
        const MeshRenderer* own = gameObject()->getComponent<MeshRenderer>();
        const float top = own && own->mesh ? own->mesh->boundsMax.y : 0.f;
        shade = gameObject()->scene()->createObject("DamageShade", transform());
        shade->transform().setLocalPosition({0, top + kShadeLift, 0});
        auto* r = shade->addComponent<MeshRenderer>();
        r->mesh = damageShadeMesh();
        r->castShadows = false;
        auto m = std::make_shared<Material>();
        m->name = "raft_damage";
        m->transparent = true;
        r->materials.push_back(m);
        damageShade_.reset(shade);
    }
    if (MeshRenderer* r = shade->getComponent<MeshRenderer>(); r && !r->materials.empty())
        r->materials[0]->color = Vec4(Vec3(kDamageShade), kMostShade * worn);
}

std::string Buildable::getStringName() const {
    // The element's name inside a message ("you destroyed the floor"), hence a context of its own.
    switch (type) {
        case BuildableType::Floor:
            return trc("element", "地板");
        case BuildableType::Stairs:
            return trc("element", "楼梯");
        case BuildableType::Wall:
            return trc("element", "墙");
        case BuildableType::Floor_Catcher:
            return trc("element", "捕手");
        case BuildableType::WallBalustrade:
            return trc("element", "栏杆");
        case BuildableType::WallWithWindow:
            return trc("element", "窗户");
        default:
            return trc("element", "物体");
    }
}

Vec3 Buildable::slotPosition() const {
    return BuildSystem::slotToWorld(gridX, gridY, gridZ);
}

void Buildable::OnDestroy() {
    // However the element goes (damage, a removal, its parent going), the grid must not keep it.
    if (!bOnGrid) return;
    if (BuildSystem::Singleton) BuildSystem::Singleton->onBuildableDestroyed(this);
    // An element without its component is only debris: take the rest of it away too.
    if (GameObject* o = gameObject(); o && !o->isPendingDestroy()) Destroy(o);
}
