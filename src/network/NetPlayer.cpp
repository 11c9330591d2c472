#include "network/NetPlayer.h"

#include "building/BuildSystem.h"
#include "building/Buildable.h"
#include "devices/BedScript.h"
#include "devices/Chest.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Physics.h"
#include "engine/Render.h"
#include "items/ItemSystem.h"
#include "items/PlacedItem.h"
#include "kinds/Palette.h"
#include "player/HookLogic.h"
#include "player/PlayerSystem.h"

// What another player is about to place shows in this yellow, see-through.
const Vec4 NetPlayer::kGhostColor = palette::rgb(0xffe21a, 0.55f);

namespace {

// How far the avatar and its hook go toward their targets each frame.
constexpr float kLerp = 0.2f;

void setActive(const Ref<GameObject>& r, bool on) {
    if (GameObject* o = r.get()) o->setActive(on);
}

void destroy(Ref<GameObject>& r) {
    if (GameObject* o = r.get()) Destroy(o);
    r.reset();
}

// A first-person model copied into the world: drawn with it, with a shadow.
void makeWorldModel(GameObject* o) {
    for (MeshRenderer* r : o->getComponentsInChildren<MeshRenderer>(true)) {
        r->viewModel = false;
        r->castShadows = true;
    }
}

}  // namespace

void NetPlayer::Update() {
    Transform& t = *transform();
    t.setPosition(math::lerp(t.position(), ts.pos, kLerp));
    hp = math::lerp(hp, ts.hp, kLerp);

    if (activeItem != pit) {
        destroyInstance();
        hook_hide();
        pit = activeItem;
        if (activeItem == ItemType::Hook) hook_show();
        showHandModel();
    }

    if (activeItem == ItemType::Hook) {
        if (GameObject* h = hook.get()) h->transform().setPositionAndRotation(hp, hQuat);
        if (LineRenderer* lr = lineR.get()) {
            const Transform* hand = t.find(kHandName);
            lr->setPositionCount(2);
            lr->setPosition(0, hp);
            lr->setPosition(1, hand ? hand->position() : t.position());
        }
        return;
    }

    if (activeItem == ItemType::Hammer) {
        const GameObject* g = creating.get();
        const Buildable* b = g ? g->getComponent<Buildable>() : nullptr;
        if (!b || b->type != activeBuildable) recreateBuildable();
        if (GameObject* ghost = creating.get()) {
            Transform& gt = ghost->transform();
            gt.setPosition(BuildSystem::slotToWorld(bX, bY, bZ));
            const Vec3 e = gt.eulerAngles();
            gt.setEulerAngles({e.x, static_cast<float>(rotIndex) * 90.f, e.z});
        }
        return;
    }

    if (isPlaceableItemType(activeItem)) {
        if (!creating) recreatePlaceable();
        if (GameObject* ghost = creating.get()) ghost->transform().setPositionAndRotation(pos, rot);
        return;
    }

    destroyInstance();
}

void NetPlayer::OnDestroy() {
    destroy(lineObj);
    lineR.reset();
    destroy(hook);
    destroyInstance();
}

void NetPlayer::remapRefs(const RefRemap& m) {
    m.remap(creating);
    m.remap(hook);
    m.remap(lineObj);
    m.remap(lineR);
    m.remap(handModel_);
}

void NetPlayer::deactivatePlayer() {
    gameObject()->setActive(false);
    hook_hide();
    destroyInstance();
    pit = ItemType::None;
}

void NetPlayer::resetPlayerLerps() {
    transform()->setPosition(ts.pos);
    // The shown hook position snaps too, even before there is a hook object: one made later must
    // not slide in from wherever the avatar last had it.
    hp = ts.hp;
    if (GameObject* h = hook.get()) h->transform().setPosition(ts.hp);
}

void NetPlayer::setPosition(float x, float y, float z) {
    transform()->setPosition({x, y, z});
}

void NetPlayer::hook_show() {
    PlayerSystem* ps = PlayerSystem::Singleton;
    if (!hook) {
        GameObject* tmpl = ps ? ps->cam_hook.get() : nullptr;
        if (tmpl) {
            GameObject* h = Instantiate(*tmpl);
            h->name = "NetHook";
            makeWorldModel(h);
            // It touches nothing here: the other player's own game pulls its debris in.
            for (Collider* c : h->getComponentsInChildren<Collider>(true))
                c->setEnabled(false);
            HookLogic* l = h->getComponent<HookLogic>();
            if (!l) l = h->addComponent<HookLogic>();
            l->ownerPlayer.reset(this);
            h->transform().setPositionAndRotation(hp, hQuat);
            hook.reset(h);
        }
    }
    if (!lineObj && ps) {
        if (GameObject* o = ps->createHookLineRenderer()) {
            o->name = "NetHookLine";
            lineObj.reset(o);
            lineR.reset(o->getComponent<LineRenderer>());
        }
    }
    setActive(hook, true);
    setActive(lineObj, true);
}

void NetPlayer::hook_hide() {
    setActive(lineObj, false);
    setActive(hook, false);
}

void NetPlayer::recreateBuildable() {
    destroyInstance();
    const BuildSystem* bs = BuildSystem::Singleton;
    if (GameObject* tmpl = bs ? bs->findBuildableForType(activeBuildable) : nullptr) setupInstance(tmpl);
}

void NetPlayer::recreatePlaceable() {
    destroyInstance();
    const ItemSystem* is = ItemSystem::Singleton;
    if (GameObject* tmpl = is ? is->findPrefabForItemType(activeItem) : nullptr) setupInstance(tmpl);
}

void NetPlayer::setupInstance(GameObject* tmpl) {
    if (!tmpl) return;
    GameObject* g = Instantiate(*tmpl);
    g->name = "NetGhost_" + tmpl->name;
    g->setActive(true);
    for (Collider* c : g->getComponentsInChildren<Collider>(true))
        c->setEnabled(false);
    if (Chest* c = g->getComponent<Chest>()) c->forceButtonHide();
    if (BedScript* b = g->getComponent<BedScript>()) b->forceButtonHide();
    // The tint finds the template by the kind the ghost stands for.
    if (!g->getComponent<Buildable>() && !g->getComponent<PlacedItem>() && isPlaceableItemType(activeItem))
        g->addComponent<PlacedItem>()->type = activeItem;
    if (BuildSystem* bs = BuildSystem::Singleton) bs->setObjectColor(g, kGhostColor);
    // A ghost moves every frame: it is drawn by itself, never merged into the raft's static
    // batches (which are rebuilt without it).
    bool wasBatched = false;
    for (MeshRenderer* r : g->getComponentsInChildren<MeshRenderer>(true)) {
        wasBatched |= r->batchStatic;
        r->batchStatic = false;
        for (auto& m : r->materials)
            if (m && m->name.starts_with("SELECTED")) m->transparent = true;
    }
    if (wasBatched) engine().render.rebatchWorld();
    creating.reset(g);
}

void NetPlayer::destroyInstance() {
    destroy(creating);
}

std::string NetPlayer::ghostKind() const {
    const GameObject* g = creating.get();
    if (!g) return {};
    if (const Buildable* b = g->getComponent<Buildable>()) return std::string(buildableTypeName(b->type));
    if (const PlacedItem* p = g->getComponent<PlacedItem>()) return std::string(itemTypeName(p->type));
    return g->name;
}

void NetPlayer::showHandModel() {
    destroy(handModel_);
    Transform* hand = transform()->find(kHandName);
    const PlayerSystem* ps = PlayerSystem::Singleton;
    // The hook hangs from its own object and the placeables show as ghosts; every other tool or
    // food is the first-person model, held in the avatar's hand.
    if (!hand || !ps || activeItem == ItemType::Hook || isPlaceableItemType(activeItem)) return;
    GameObject* tmpl = ps->modelForItem(activeItem);
    if (!tmpl) return;
    GameObject* m = Instantiate(*tmpl, hand);
    m->name = "Held_" + tmpl->name;
    m->transform().setLocalPositionAndRotation(Vec3(0), Quat(1, 0, 0, 0));
    makeWorldModel(m);
    m->setActive(true);
    handModel_.reset(m);
}
