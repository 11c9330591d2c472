/*
 * Turns a label's world point into a screen position and size each frame, and carries taps back to
 * the device. LateUpdate refreshes screenPos, scale and the interactable flag; isTappable and
 * findNearestTappableLabel rely on those values to choose a label, and MyOnClick then calls the
 * listeners on the owner.
 */
#include "devices/DeviceLabel.h"

#include "core/ports/GameScreens.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"

void DeviceLabel::SetOwner(GameObject* go) {
    owner.reset(go);
}

void DeviceLabel::SetButton3DText(const std::string& s) {
    caption.text = s;
}

void DeviceLabel::MyOnClick() {
    GameObject* o = owner.get();
    if (!o) return;
    // The owner may change its label while it answers; collect first, then call.
    std::vector<IClicked3DText*> listeners;
    for (const auto& c : o->components())
        if (c && !c->isDestroyed())
            if (auto* l = dynamic_cast<IClicked3DText*>(c.get())) listeners.push_back(l);
    for (IClicked3DText* l : listeners)
        l->OnClicked3DText();
}

bool DeviceLabel::isTappable() const {
    // An inactive parent or a pending destroy also rules a label out, so a tap can't reach a
    // device that is going away.
    const GameObject* go = gameObject();
    return go && go->activeInHierarchy() && !go->isPendingDestroy() && b.active && b.interactable &&
           scale > 0.f;
}

void DeviceLabel::LateUpdate() {
    updatePlacement();
}

void DeviceLabel::updatePlacement() {
    Engine* e = Engine::current();
    Camera* cam = e ? e->mainCamera.get() : nullptr;
    if (!cam) {
        scale = 0.f;
        b.interactable = false;
        return;
    }
    const float w = static_cast<float>(e->render.screenWidth);
    const float h = static_cast<float>(e->render.screenHeight);
    const Vec3 sp = cam->worldToScreenPoint(p, w, h);
    const float d = math::distance(cam->transform()->position(), p);
    // A point not in front of the camera would still project to some pixel, so it is hidden and
    // made untappable here.
    if (sp.z < 0.01f || d > fadeEndDist) {
        scale = 0.f;
        b.interactable = false;
        if (Transform* t = transform()) t->setLocalScale(Vec3(0.f));
        return;
    }
    b.interactable = true;
    const float s = ports::screens().labelScreenScale();
    // Shrinks linearly with distance: with the default fadeEndDist of 3.5, a camera 1.75 away
    // gives 0.5 * 0.8, so 0.4 times the screen scale.
    scale = s * (1.f - d / fadeEndDist) * 0.8f;
    screenPos = Vec2(sp.x, sp.y);
    if (Transform* t = transform()) t->setLocalScale(Vec3(scale));
}

DeviceLabel* findNearestTappableLabel(const Vec2& screenPoint) {
    Engine* e = Engine::current();
    if (!e) return nullptr;
    const float w = static_cast<float>(e->render.screenWidth);
    const float h = static_cast<float>(e->render.screenHeight);
    DeviceLabel* best = nullptr;
    float bestD2 = 0.f;
    for (DeviceLabel* b : e->scene.findObjectsOfType<DeviceLabel>(false)) {
        // Hints only advise: taps pass through them to the world.
        if (!b->isTappable() || b->bIsHintOnly) continue;
        const Vec2 sp = b->screenPos;
        if (sp.x < 0.f || sp.y < 0.f || sp.x > w || sp.y > h) continue;
        const Vec2 d = sp - screenPoint;
        // Squared distances order the labels just as real ones would; on a tie the label found
        // first stays.
        const float d2 = glm::dot(d, d);
        if (!best || d2 < bestD2) {
            best = b;
            bestD2 = d2;
        }
    }
    return best;
}
