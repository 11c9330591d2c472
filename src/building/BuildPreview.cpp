// The hammer's build preview: selection, rotation, aiming, tint and placing.
#include <cmath>

#include "building/BuildSystem.h"
#include "core/ports/InputState.h"
#include "core/ports/Notices.h"
#include "core/ports/PlayerHand.h"
#include "core/ports/SharedGame.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Render.h"
#include "engine/Tr.h"
#include "engine/Transform.h"
#include "items/InventorySystem.h"
#include "items/ItemSystem.h"
#include "items/PlacedItem.h"
#include "score/ScoreSystem.h"

namespace {
// N_ marks the texts for translation; the lookup happens in tr() when a notice is shown, so it
// follows the language in use then.
const char* const kCannotBuildHere = N_("你不能在这里建造它，\n请四处寻找更好的位置。");
const char* const kNotEnoughResources = N_("您没有足够的资源。");
// Out of sight until the first update shows the preview at a slot.
const Vec3 kParkedAt{9999.f, -9999.f, 99999.f};
// Opaque green and red, written over the colour of the preview's materials.
const Vec4 kAffordable{0, 1, 0, 1};
const Vec4 kUnaffordable{1, 0, 0, 1};
// Length of the aiming ray in world units; planes farther along the view give no slot.
constexpr float kAimDistance = 100.f;

// The renderers that carry an object's look: its own, or else those of its direct children.
std::vector<MeshRenderer*> lookRenderers(GameObject* obj) {
    // An object with its own renderer never has its children looked at. Otherwise only direct
    // children count, and the result may be empty.
    if (MeshRenderer* r = obj->getComponent<MeshRenderer>()) return {r};
    std::vector<MeshRenderer*> out;
    for (Transform* ch : obj->transform().children())
        if (MeshRenderer* r = ch->gameObject()->getComponent<MeshRenderer>()) out.push_back(r);
    return out;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Selection

void BuildSystem::setupBuildable(int bi) {
    // An index out of range is ignored and leaves both the selection and the current preview as
    // they were.
    if (bi < 0 || bi >= static_cast<int>(buildables.size())) return;
    curBi = bi;
    setupPlacingObject(buildables[static_cast<size_t>(bi)].get());
}

void BuildSystem::selectedNextBuildable() {
    // Wraps within the available elements: with 5 of them, index 4 goes to 0. With none, the check
    // also prevents a remainder by zero.
    const int n = getAvailableBuildables();
    if (n > 0) setupBuildable((curBi + 1) % n);
}

void BuildSystem::selectedPrevBuildable() {
    const int n = getAvailableBuildables();
    // Adding n first keeps the remainder from going negative: with 5 elements, index 0 gives (0 +
    // 5 - 1) % 5 = 4.
    if (n > 0) setupBuildable((curBi + n - 1) % n);
}

// Turns by a quarter and records it as the preferred rotation too, so it survives a move to
// another slot. The preview is then rebuilt, and stays hidden until an update finds it a slot.
void BuildSystem::selectedNextRotation() {
    chosenRotIndex = (chosenRotIndex + 1) % 4;
    preferredRotIndex = chosenRotIndex;
    setupBuildable(curBi);
}

// Bad stands for "nothing selected", so callers need no null check.
BuildableType BuildSystem::getCurrentBuildableType() const {
    const Buildable* b = getActiveBuildable();
    return b ? b->type : BuildableType::Bad;
}

Buildable* BuildSystem::getActiveBuildable() const {
    return tempObject ? tempObject->getComponent<Buildable>() : nullptr;
}

BuildableType BuildSystem::getActiveBuildableType() const {
    return getCurrentBuildableType();
}

// Asks about the slot the preview was last shown at, and asks canPlace afresh instead of trusting
// the earlier answer.
bool BuildSystem::canPlaceCurrentBuildable() {
    return tempObject && tempObject->activeSelf() && canPlace(lX, lY, lZ);
}

bool BuildSystem::canAffordCurrentBuildable() const {
    const Buildable* b = getActiveBuildable();
    return b && InventorySystem::Singleton && InventorySystem::Singleton->canBuy(*b);
}

// ---------------------------------------------------------------------------------------------
// The preview object

void BuildSystem::setupPlacingObject(GameObject* tmpl) {
    if (tempObject) Destroy(tempObject.get());
    tempObject.reset();
    tempObjectPfb.reset(tmpl);
    if (!tmpl) return;
    GameObject* o = Instantiate(*tmpl, kParkedAt, tmpl->transform().localRotation());
    o->setActive(false);
    for (Collider* c : o->getComponentsInChildren<Collider>(true))
        c->setEnabled(false);
    // Own copies, so that tinting the preview leaves the real elements alone.
    for (MeshRenderer* r : lookRenderers(o))
        convertMaterialsToSelected(r);
    // Must come before the two updates below: both work on tempObject and return at once while it
    // is empty.
    tempObject.reset(o);
    updateRotIndex();
    updatePlacingObjectColor();
    // A catcher's preview goes without its first child; the template keeps it.
    const Buildable* b = o->getComponent<Buildable>();
    if (b && b->type == BuildableType::Floor_Catcher && o->transform().childCount() > 0)
        o->transform().child(0)->gameObject()->setActive(false);
    ports::sharedGame().onActiveBuildableChange(b ? b->type : BuildableType::Bad);
}

// Applies chosenRotIndex as a turn about the vertical axis, so index 3 gives 270 degrees, and
// keeps the other two angles. Catchers have a single orientation, so both indices are forced to 0.
void BuildSystem::updateRotIndex() {
    if (!tempObject) return;
    if (getActiveBuildableType() == BuildableType::Floor_Catcher) preferredRotIndex = chosenRotIndex = 0;
    Transform& t = tempObject->transform();
    const Vec3 e = t.eulerAngles();
    t.setEulerAngles({e.x, static_cast<float>(chosenRotIndex) * 90.f, e.z});
}

// The tint tells only whether the element can be paid for, not whether it fits the slot. It has to
// be called again whenever funds change.
void BuildSystem::updatePlacingObjectColor() {
    if (!tempObject) return;
    setMaterialColors(tempObject.get(), canAffordCurrentBuildable() ? kAffordable : kUnaffordable);
}

// ---------------------------------------------------------------------------------------------
// Aiming

int32_t BuildSystem::levelForHeight(float h) {
    // Levels are two units high and begin half a unit below their even height: -0.5 up to 1.5 is
    // level 0, and 1.5 gives (1.5 + 0.5) * 0.5 = 1. The floor keeps -0.6 on level -1, where a
    // plain cast would give 0.
    const float level = std::floor((h + 0.5f) * 0.5f);
    // A body somewhere no grid reaches (not a number, or far above the sea) stands on no level
    // the rules could look around; the nearest edge keeps the conversion defined.
    if (!(level >= static_cast<float>(-kGridLimit))) return -kGridLimit;
    if (level > static_cast<float>(kGridLimit)) return kGridLimit;
    return static_cast<int32_t>(level);
}

void BuildSystem::updatePreview() {
    // On the frame the use button goes down the preview stays at the slot it already shows.
    if (ports::input().useDownThisFrame) return;
    Camera* cam = engine().mainCamera.get();
    if (!cam) return;
    const RenderSettings& rs = engine().render;
    // Whole pixels, as a touch at the screen centre would give.
    const Vec2 centre{static_cast<float>(rs.screenWidth / 2), static_cast<float>(rs.screenHeight / 2)};
    updatePreviewWithRay(cam->screenPointToRay(centre, static_cast<float>(rs.screenWidth),
                                               static_cast<float>(rs.screenHeight)));
}

// Turns a ray into a grid slot by hitting the aiming planes. True means a slot was found, even if
// previewAtSlot then refuses it.
bool BuildSystem::updatePreviewWithRay(const Ray& aim) {
    if (getActiveBuildableType() == BuildableType::Floor_Catcher &&
        (preferredRotIndex != 0 || chosenRotIndex != 0)) {
        preferredRotIndex = chosenRotIndex = 0;
        updateRotIndex();
    }
    // The planes are moved to the player's level before the raycast, so the ray meets them at the
    // current height.
    const int32_t gy = levelForHeight(playerHeight);
    if (placingPlane) {
        Transform& p = placingPlane->transform();
        const Vec3 pos = p.position();
        p.setPosition({pos.x, static_cast<float>(gy) * GRID_Y, pos.z});
        if (placingPlaneTop) {
            Transform& top = placingPlaneTop->transform();
            // The upper plane lies one level higher and follows the lower one in x, but keeps its
            // own z.
            top.setPosition({pos.x, static_cast<float>(gy + 1) * GRID_Y, top.position().z});
        }
    }
    RaycastHit hit;
    // The planes are triggers so that nothing walks or floats on them.
    if (!engine().physics.raycast(aim, hit, kAimDistance, layerBit(kAimLayer), true)) return false;
    // The plane that was hit decides the level: the upper one means building one level above the
    // player.
    const bool top = placingPlaneTop && hit.gameObject == placingPlaneTop.get();
    const int32_t level = top ? gy + 1 : gy;
    // Far out at sea (or nowhere at all) there is no slot to aim at.
    const float limit = static_cast<float>(kGridLimit);
    // Written as a negated "within limits" so that a coordinate that is not a number fails too; it
    // also keeps the conversions below in range.
    if (!(std::fabs(hit.point.x) <= limit && std::fabs(hit.point.z) <= limit)) return false;
    // Rounds to the nearest cell centre. In the default rounding mode halves go to the even side:
    // 2.5 gives 2 and 3.5 gives 4.
    const auto x = static_cast<int32_t>(std::nearbyint(hit.point.x));
    const auto z = static_cast<int32_t>(std::nearbyint(hit.point.z));
    previewAtSlot(x, level, z);
    return true;
}

// Moves the preview to a slot that accepts it. When refused, it stays at its last good position,
// and since pX, pY and pZ are not updated, the next try at that slot counts as a move again.
bool BuildSystem::previewAtSlot(int32_t x, int32_t y, int32_t z) {
    if (!tempObject) return false;
    const bool moved = x != pX || y != pY || z != pZ;
    if (moved) {
        // A new slot starts again from the rotation the player chose.
        const int before = chosenRotIndex;
        chosenRotIndex = preferredRotIndex;
        updateRotIndex();
        // If the preferred rotation does not fit, the one from before the move returns and becomes
        // the preferred one: with before at 2 and preferred at 0, a refusal sets both to 2.
        if (!canPlace(x, y, z)) {
            preferredRotIndex = chosenRotIndex = before;
            updateRotIndex();
        }
    }
    // Asked again because the rotation may just have been put back, and because an unmoved preview
    // has not been checked yet.
    if (!canPlace(x, y, z)) return false;
    tempObject->transform().setPosition(slotToWorld(x, y, z));
    tempObject->setActive(true);
    // placeCurrentBuildable spawns at these coordinates, so they change only after canPlace has
    // agreed.
    lX = x;
    lY = y;
    lZ = z;
    // Listeners hear of a change of slot once, not on each frame spent aiming at the same one.
    if (moved) {
        pX = x;
        pY = y;
        pZ = z;
        ports::sharedGame().onActiveBuildablePositionChange(getActiveBuildableType());
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Placing

void BuildSystem::placeCurrentBuildable() {
    if (cooldownLeft > 0.f) return;
    // A hidden preview means no slot has been found since it was set up or last placed.
    if (!tempObject || !tempObject->activeSelf()) {
        ports::notices().showNotification(tr(kCannotBuildHere));
        return;
    }
    Buildable* b = getActiveBuildable();
    InventorySystem* inv = InventorySystem::Singleton;
    if (!b || !inv || !inv->canBuy(*b)) {
        // An empty need string falls back to the general message, so the player never sees the
        // text with a blank at its end.
        const std::string need = b && inv ? inv->formatNeedString(*b) : std::string();
        ports::notices().showNotification(need.empty() ? std::string(tr(kNotEnoughResources))
                                                       : tr("您没有足够的资源。{need}", {{"need", need}}));
        return;
    }
    // Built from the template, not the preview, so the tint and the disabled colliders do not
    // carry over. A true result leaves before any cooldown or cost is applied.
    if (spawnOnGrid(tempObjectPfb.get(), lX, lY, lZ, chosenRotIndex, true)) return;
    cooldownLeft = build_cooldown;
    inv->takeFunds(*b);
    ScoreSystem::ReportFinishedAchievment(GameAchievment::UseHammerFirstTime);
    // The purchase may have used up what the next one needs, so the tint is worked out again.
    updatePlacingObjectColor();
    // Hidden until the next update finds it a slot again.
    if (tempObject) tempObject->setActive(false);
}

// The cooldown runs down outside building mode as well. Leaving the mode destroys the preview, so
// coming back starts at the first buildable, whatever was selected before.
void BuildSystem::Update() {
    if (cooldownLeft > 0.f) cooldownLeft -= gameTime().deltaTime;
    if (bBuildingMode) {
        if (!tempObject) setupBuildable(0);
        updatePreview();
    } else if (tempObject) {
        Destroy(tempObject.get());
        tempObject.reset();
    }
}

// ---------------------------------------------------------------------------------------------
// Materials and tints

std::shared_ptr<Material> BuildSystem::convertMaterialToSelected(const std::shared_ptr<Material>& m) {
    // An empty material slot gets a new material, so there is something to tint.
    if (!m) {
        auto fresh = std::make_shared<Material>();
        fresh->name = "SELECTED";
        return fresh;
    }
    return m->copy("SELECTED" + m->name);
}

// Swaps the renderer's pointers for copies; the materials they pointed to are left unchanged for
// other holders.
void BuildSystem::convertMaterialsToSelected(MeshRenderer* r) {
    if (!r) return;
    for (auto& m : r->materials)
        m = convertMaterialToSelected(m);
}

// Colours the materials in place, so the object must already own its copies; otherwise everything
// sharing them changes colour as well.
void BuildSystem::setMaterialColors(GameObject* obj, const Vec4& color) {
    if (!obj) return;
    for (MeshRenderer* r : lookRenderers(obj))
        for (auto& m : r->materials)
            if (m) m->color = color;
}

// Highlights a real element with tinted copies; restoreObjectColor undoes it. An object without a
// template is left as it is.
void BuildSystem::setObjectColor(GameObject* obj, const Vec4& color) {
    if (!obj) return;
    GameObject* tmpl = findPrefabFor(obj);
    if (!tmpl) return;
    // Copies are made from the template's materials, not the object's current ones, so a
    // highlight refreshed every frame does not stack "SELECTED" onto its own copies.
    auto recolour = [&](MeshRenderer* r, const MeshRenderer* src) {
        for (size_t i = 0; i < r->materials.size(); ++i) {
            // Materials are paired by index. With three on the object and two on the template, the
            // third is copied from the object's own.
            const auto& from = (src && i < src->materials.size()) ? src->materials[i] : r->materials[i];
            r->materials[i] = convertMaterialToSelected(from);
            r->materials[i]->color = color;
        }
    };
    if (MeshRenderer* r = obj->getComponent<MeshRenderer>()) {
        recolour(r, tmpl->getComponent<MeshRenderer>());
        return;
    }
    const auto& kids = obj->transform().children();
    const auto& tkids = tmpl->transform().children();
    // Children are paired with the template's by position, so both must keep the same order. A
    // child past the template's last falls back to its own materials.
    for (size_t i = 0; i < kids.size(); ++i)
        if (MeshRenderer* r = kids[i]->gameObject()->getComponent<MeshRenderer>())
            recolour(r, i < tkids.size() ? tkids[i]->gameObject()->getComponent<MeshRenderer>() : nullptr);
}

// Points the renderers back at the template's shared materials, which drops the tinted copies.
void BuildSystem::restoreObjectColor(GameObject* obj) {
    if (!obj) return;
    GameObject* tmpl = findPrefabFor(obj);
    if (!tmpl) {
        debugLog().debug("restoreObjectColor: no prefab found for " + obj->name);
        return;
    }
    // Here the template decides: if it has its own renderer, the children are not touched, even
    // when the object has none.
    if (const MeshRenderer* src = tmpl->getComponent<MeshRenderer>()) {
        if (MeshRenderer* r = obj->getComponent<MeshRenderer>()) r->materials = src->materials;
        return;
    }
    const auto& kids = obj->transform().children();
    const auto& tkids = tmpl->transform().children();
    // Stops at the shorter list, so extra children keep the materials they have.
    for (size_t i = 0; i < kids.size() && i < tkids.size(); ++i) {
        MeshRenderer* r = kids[i]->gameObject()->getComponent<MeshRenderer>();
        const MeshRenderer* src = tkids[i]->gameObject()->getComponent<MeshRenderer>();
        if (r && src) r->materials = src->materials;
    }
}

// Finds what an object was made from. A Buildable component settles it by type; otherwise the item
// kind is looked up, and null means no template is known.
GameObject* BuildSystem::findPrefabFor(GameObject* obj) const {
    if (!obj) return nullptr;
    if (const Buildable* b = obj->getComponent<Buildable>()) return findBuildableForType(b->type);
    // A device or piece of furniture: its kind, told by its component or by what it was placed
    // from, names the player system's template.
    ItemType kind = ItemSystem::findItemTypeForObject(obj);
    if (kind == ItemType::None)
        if (const PlacedItem* p = obj->getComponent<PlacedItem>()) kind = p->type;
    if (kind == ItemType::None) return nullptr;
    return ports::playerHand().placeTemplateFor(kind);
}

// Null also when the template exists but carries its renderers on its children.
MeshRenderer* BuildSystem::getPrefabMeshRendererForObject(GameObject* obj) const {
    GameObject* tmpl = findPrefabFor(obj);
    return tmpl ? tmpl->getComponent<MeshRenderer>() : nullptr;
}
