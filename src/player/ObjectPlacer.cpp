// Placing devices and furniture, and the registry of placed objects (kept on PlayerSystem).
#include "player/ObjectPlacer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/CreateMonoGO.h"
#include "core/ports/Notices.h"
#include "core/ports/SharedGame.h"
#include "devices/BedScript.h"
#include "devices/Chest.h"
#include "engine/Engine.h"
#include "engine/Render.h"
#include "engine/Tr.h"
#include "items/InventorySystem.h"
#include "items/ItemSystem.h"
#include "items/PlacedItem.h"
#include "player/PlayerMovement.h"
#include "player/PlayerSystem.h"

namespace {

ItemType itemTypeOf(const GameObject* obj) {
    return ItemSystem::findItemTypeForObject(obj);
}

void enableBoxColliders(GameObject* obj, bool on) {
    for (BoxCollider* c : obj->getComponentsInChildren<BoxCollider>(true))
        c->setEnabled(on);
}

// Placed things may stand side by side, touching; only a real overlap refuses the spot.
constexpr float kOverlapSlack = 0.03f;
const Vec4 kBlockedTint{0.95f, 0.2f, 0.15f, 0.55f};
constexpr float kClearStep = 0.1f;     // how far at a time a preview is moved off the player's feet
constexpr int kClearSteps = 14;        // enough for a bed's length
constexpr float kClearStepUp = 0.15f;  // a higher or lower deck than this is another storey
constexpr float kClearProbe = 0.5f;    // the deck under a moved preview is looked for this far up and down

// "你离得太远了" alone would not say what to aim at.
const char* const kRefusedOutOfReach = N_("太远了，请对准近处的木筏地板。");
const char* const kRefusedOnPlayer = N_("离你太近了，退后一点再放。");
const char* const kRefusedOnObject = N_("这里已经有东西了，换个地方放吧。");

struct Box {
    Vec3 mn, mx;
};

// A box collider's world-space bounds, from its own shape (a preview's colliders are switched
// off and not kept up to date by the physics).
Box boundsOf(const BoxCollider& c) {
    const Mat4& m = c.gameObject()->transform().localToWorld();
    Box b{Vec3(std::numeric_limits<float>::max()), Vec3(-std::numeric_limits<float>::max())};
    for (int i = 0; i < 8; ++i) {
        const Vec3 corner =
            c.center + c.size * 0.5f * Vec3((i & 1) ? 1.f : -1.f, (i & 2) ? 1.f : -1.f, (i & 4) ? 1.f : -1.f);
        const Vec3 w(m * Vec4(corner, 1.f));
        b.mn = glm::min(b.mn, w);
        b.mx = glm::max(b.mx, w);
    }
    return b;
}

bool overlaps(const Box& a, const Box& b) {
    for (int k = 0; k < 3; ++k)
        if (a.mx[k] - kOverlapSlack <= b.mn[k] || b.mx[k] - kOverlapSlack <= a.mn[k]) return false;
    return true;
}

std::vector<Box> solidBoxes(GameObject* obj) {
    std::vector<Box> out;
    for (const BoxCollider* c : obj->getComponentsInChildren<BoxCollider>(true))
        if (!c->isTrigger) out.push_back(boundsOf(*c));
    return out;
}

}  // namespace

GameObject* ObjectPlacer::placeTemplateFor(const PlayerSystem& ps, ItemType it) const {
    GameObject* t = nullptr;
    switch (it) {
        case ItemType::WaterPurifier:
            t = ps.pfb_waterPurifier.get();
            break;
        case ItemType::Cooker:
            t = ps.pfb_cooker.get();
            break;
        case ItemType::SeedPot:
            t = ps.pfb_seedBox.get();
            break;
        case ItemType::PalmBox:
            t = ps.pfb_palmBox.get();
            break;
        case ItemType::Table:
            t = ps.pfb_table.get();
            break;
        case ItemType::Bench:
            t = ps.pfb_bench.get();
            break;
        case ItemType::Chair:
            t = ps.pfb_chair.get();
            break;
        case ItemType::StandingTorch:
            t = ps.pfb_standingTorch.get();
            break;
        case ItemType::Chest:
            t = ps.pfb_chest.get();
            break;
        case ItemType::Bed:
            t = ps.pfb_bed.get();
            break;
        default:
            return nullptr;
    }
    // Templates made after the scene set these fields are found by their names.
    if (!t && ItemSystem::Singleton) t = ItemSystem::Singleton->findPrefabForItemType(it);
    return t;
}

void ObjectPlacer::setupCreatingObject(PlayerSystem& ps, GameObject* tmpl) {
    if (!tmpl) {
        debugLog().debug("setupCreatingObject: no template for " + std::string(itemTypeName(ps.activeItem)));
        return;
    }
    GameObject* copy = Instantiate(*tmpl);
    copy->setActive(true);
    // The preview must neither block the player nor catch the aim ray.
    enableBoxColliders(copy, false);
    // A preview shows no label; it gets one once it is placed.
    if (Chest* c = copy->getComponent<Chest>()) c->forceButtonHide();
    if (BedScript* b = copy->getComponent<BedScript>()) b->forceButtonHide();
    ps.creatingObject.reset(copy);
    creatingObjectAimed_ = false;
    placementRefusal_.clear();
    previewLook_.clear();
    previewTinted_ = false;
}

void ObjectPlacer::updatePlacing(PlayerSystem& ps) {
    GameObject* preview = ps.creatingObject.get();
    // A fresh preview stands wherever its template put it (or the last placing point) until the
    // aim first finds raft floor: it is not shown or placed there.
    if (calcCamDistToSpawnPos(ps) > ps.maxSpawnDist || !creatingObjectAimed_) {
        if (preview) preview->setActive(false);
        if (preview && ps.checkDoubleTap()) {
            // Aiming at a placed thing hides the preview too; that is not a matter of reach.
            RaycastHit hit;
            const bool onThing = engine().physics.raycast(ps.GetCenterRay(), hit, ps.maxSpawnDist,
                                                          layerBit(PlayerSystem::kDeviceLayer));
            ports::notices().showNotification(tr(onThing ? kRefusedOnObject : kRefusedOutOfReach));
        }
    } else if (preview && preview->activeSelf() && ps.checkDoubleTap()) {
        if (!placementRefusal_.empty()) {
            ports::notices().showNotification(tr(placementRefusal_.c_str()));
        } else {
            placeSelectedItemOnMap(ps);
            return;
        }
    }
    Camera* cam = engine().mainCamera.get();
    if (!cam) return;
    // The first thing the aim meets, looking past the player's own body (the camera sits inside
    // or just behind it, and the body must never be mistaken for what is aimed at).
    const Ray ray = ps.GetCenterRay();
    const GameObject* body = ps.pm ? ps.pm->gameObject() : nullptr;
    const RaycastHit* first = nullptr;
    const std::vector<RaycastHit> hits =
        engine().physics.raycastAll(ray.origin, ray.direction, ps.maxSpawnDist);
    for (const RaycastHit& h : hits) {
        if (body && h.gameObject && h.gameObject->transform().root() == &body->transform()) continue;
        first = &h;
        break;
    }
    if (!first || !first->gameObject || first->gameObject->tag != "BuildableGround") return;
    const RaycastHit& hit = *first;
    if (math::distance(cam->transform()->position(), hit.point) <= ps.maxSpawnDist) {
        ps.placePos = hit.point;
        creatingObjectAimed_ = true;
        if (preview) {
            preview->setActive(true);
            preview->transform().setPosition(ps.placePos);
            // Looking down, the aim meets the deck at the player's own feet: the thing goes just
            // clear of him instead, if the deck goes on that far.
            standClearOfPlayer(ps, *preview, cam->transform()->forward());
        }
    }
    // Red where it would stand in the player or in another placed thing.
    placementRefusal_ = placementProblem(ps);
    tintPreview(ps, !placementRefusal_.empty());
}

bool ObjectPlacer::overlapsPlayer(const PlayerSystem& ps, GameObject& obj) const {
    const CharacterController* body = ps.pm ? ps.pm->ch.get() : nullptr;
    if (!body) return false;
    const Vec3 p = ps.pm->transform()->position();
    const Vec3 half(body->radius, body->height * 0.5f, body->radius);
    const Box capsule{p - half, p + half};
    for (const Box& b : solidBoxes(&obj))
        if (overlaps(b, capsule)) return true;
    return false;
}

void ObjectPlacer::standClearOfPlayer(PlayerSystem& ps, GameObject& preview, const Vec3& look) {
    const Vec3 dir = math::normalizeSafe(Vec3(look.x, 0.f, look.z));
    if (glm::dot(dir, dir) < 0.5f || !overlapsPlayer(ps, preview)) return;
    const Vec3 from = preview.transform().position();
    for (int i = 1; i <= kClearSteps; ++i) {
        const Vec3 at = from + dir * (kClearStep * static_cast<float>(i));
        RaycastHit down;
        if (!engine().physics.raycast(at + Vec3(0, kClearProbe, 0), Vec3(0, -1, 0), down, kClearProbe * 2.f,
                                      layerBit(PlayerSystem::kRaftLayer)) ||
            !down.gameObject || down.gameObject->tag != "BuildableGround" ||
            std::abs(down.point.y - from.y) > kClearStepUp)
            break;  // the deck ends (or steps) before the thing is clear
        preview.transform().setPosition(down.point);
        if (!overlapsPlayer(ps, preview)) return;
    }
    preview.transform().setPosition(from);
}

std::string ObjectPlacer::placementProblem(const PlayerSystem& ps) const {
    GameObject* preview = ps.creatingObject.get();
    if (!preview || !creatingObjectAimed_) return {};
    if (overlapsPlayer(ps, *preview)) return kRefusedOnPlayer;
    const std::vector<Box> mine = solidBoxes(preview);
    for (const Ref<GameObject>& r : ps.createdObjects) {
        GameObject* other = r.get();
        if (!other || other == preview || other->isPendingDestroy()) continue;
        for (const Box& o : solidBoxes(other))
            for (const Box& b : mine)
                if (overlaps(b, o)) return kRefusedOnObject;
    }
    return {};
}

void ObjectPlacer::tintPreview(PlayerSystem& ps, bool blocked) {
    GameObject* preview = ps.creatingObject.get();
    if (!preview || blocked == previewTinted_) return;
    previewTinted_ = blocked;
    if (blocked) {
        previewLook_.clear();
        auto red = std::make_shared<Material>();
        red->name = "placing_blocked";
        red->color = kBlockedTint;
        red->transparent = true;
        for (MeshRenderer* r : preview->getComponentsInChildren<MeshRenderer>(true)) {
            previewLook_.emplace_back(Ref<MeshRenderer>(r), r->materials);
            for (auto& m : r->materials)
                m = red;
        }
    } else {
        for (auto& [r, look] : previewLook_)
            if (MeshRenderer* mr = r.get()) mr->materials = look;
        previewLook_.clear();
    }
}

void ObjectPlacer::placeSelectedItemOnMap(PlayerSystem& ps) {
    GameObject* obj = ps.creatingObject.get();
    if (!obj) return;
    enableBoxColliders(obj, true);
    if (Chest* c = obj->getComponent<Chest>()) c->forceButtonShow();
    if (BedScript* b = obj->getComponent<BedScript>()) b->forceButtonShow();
    // The kind it was made from, for the map file and the registry's questions.
    if (!obj->getComponent<PlacedItem>()) obj->addComponent<PlacedItem>()->type = ps.activeItem;
    ps.createdObjects.emplace_back(obj);
    ports::sharedGame().onLocalPlayerPlacedItem(ps.activeItem, obj->transform().position(),
                                                obj->transform().rotation());
    ps.creatingObject.reset();
    const ItemType placed = ps.activeItem;
    ports::notices().showNotification(
        tr("祝贺你，你已经构建了一个{item}!", {{"item", CreateMonoGO::TOCH(placed)}}));
    if (InventorySystem::Singleton) InventorySystem::Singleton->takeFunds(placed, 1);
    ps.setActiveItem(ItemType::None, false);
}

void ObjectPlacer::rotateCreatingObject(PlayerSystem& ps, float degrees) {
    GameObject* obj = ps.creatingObject.get();
    if (!obj) return;
    // These stand on their Y axis; the other templates stand on their Z axis.
    const bool upright = ps.activeItem == ItemType::Cooker || ps.activeItem == ItemType::Chest ||
                         ps.activeItem == ItemType::WaterPurifier;
    obj->transform().rotate(upright ? Vec3(0, degrees, 0) : Vec3(0, 0, degrees));
}

float ObjectPlacer::calcCamDistToSpawnPos(const PlayerSystem& ps) const {
    Camera* cam = engine().mainCamera.get();
    if (!cam) return std::numeric_limits<float>::max();
    return math::distance(cam->transform()->position(), ps.placePos);
}

Vec3 ObjectPlacer::getCreatingObjectPos(const PlayerSystem& ps) const {
    const GameObject* obj = ps.creatingObject.get();
    return obj ? obj->transform().position() : Vec3(0.f);
}

Vec3 ObjectPlacer::getCreatingObjectEuler(const PlayerSystem& ps) const {
    const GameObject* obj = ps.creatingObject.get();
    return obj ? obj->transform().eulerAngles() : Vec3(0.f);
}

void ObjectPlacer::checkForDeletedObjects(PlayerSystem& ps) {
    std::erase_if(ps.createdObjects, [](const Ref<GameObject>& r) { return !r || r->isPendingDestroy(); });
}

void ObjectPlacer::deleteCreatedObjects(PlayerSystem& ps) {
    for (const Ref<GameObject>& r : ps.createdObjects)
        if (GameObject* o = r.get()) Destroy(o);
    ps.createdObjects.clear();
}

void ObjectPlacer::onObjectDestroyed(PlayerSystem& ps, GameObject* obj) {
    if (!obj) return;
    std::erase_if(ps.createdObjects, [obj](const Ref<GameObject>& r) { return r.get() == obj; });
}

void ObjectPlacer::destroyObjectOfTypeAt(PlayerSystem& ps, ItemType t, float x, float y, float z) {
    int removed = 0;
    std::erase_if(ps.createdObjects, [&](const Ref<GameObject>& r) {
        GameObject* o = r.get();
        if (!o || itemTypeOf(o) != t) return false;
        const Vec3 p = o->transform().position();
        if (std::abs(p.x - x) >= 0.01f || std::abs(p.y - y) >= 0.01f || std::abs(p.z - z) >= 0.01f)
            return false;
        Destroy(o);
        ++removed;
        return true;
    });
    debugLog().debug("Removed " + std::to_string(removed) + " objects");
}

GameObject* ObjectPlacer::findObjectWithinRangeOfType(const PlayerSystem& ps, const Vec3& v,
                                                      ItemType t) const {
    for (const Ref<GameObject>& r : ps.createdObjects) {
        GameObject* o = r.get();
        if (!o || itemTypeOf(o) != t) continue;
        const Vec3 d = o->transform().position() - v;
        if (glm::dot(d, d) < 0.1f) return o;
    }
    return nullptr;
}

float ObjectPlacer::findMinDistToNearestStandingTorch(const PlayerSystem& ps, const Vec3& v) const {
    float best = std::numeric_limits<float>::max();
    for (const Ref<GameObject>& r : ps.createdObjects) {
        const GameObject* o = r.get();
        if (!o || itemTypeOf(o) != ItemType::StandingTorch) continue;
        best = std::min(best, math::distance(o->transform().position(), v));
    }
    return best;
}

bool ObjectPlacer::isObjectOnRaft(const PlayerSystem& ps, ItemType t) const {
    if (t != ItemType::SeedPot && t != ItemType::PalmBox && t != ItemType::WaterPurifier &&
        t != ItemType::Cooker)
        return false;
    for (const Ref<GameObject>& r : ps.createdObjects)
        if (const GameObject* o = r.get(); o && itemTypeOf(o) == t) return true;
    return false;
}
