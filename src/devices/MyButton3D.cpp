/*
 * Pins a button to a world point, fades it with camera distance and passes a press on to the
 * components of its owner. LateUpdate computes the screen position, scale and interactable flag,
 * which isTappable then reads.
 */
#include "devices/MyButton3D.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "ui/UIGamePlayMain.h"

void MyButton3D::SetOwner(GameObject* go) {
    owner.reset(go);
}

void MyButton3D::SetButton3DText(const std::string& s) {
    caption.text = s;
}

void MyButton3D::MyOnClick() {
    GameObject* o = owner.get();
    // Without an owner the press has no one to go to and is dropped.
    if (!o) return;
    // The owner may change its label while it answers; collect first, then call.
    std::vector<IClicked3DText*> listeners;
    for (const auto& c : o->components())
        if (c && !c->isDestroyed())
            if (auto* l = dynamic_cast<IClicked3DText*>(c.get())) listeners.push_back(l);
    for (IClicked3DText* l : listeners)
        l->OnClicked3DText();
}

bool MyButton3D::isTappable() const {
    const GameObject* go = gameObject();
    return go && go->activeInHierarchy() && !go->isPendingDestroy() && b.active && b.interactable &&
           scale > 0.f;
}

void MyButton3D::LateUpdate() {
    updatePlacement();
}

void MyButton3D::updatePlacement() {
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
    // Both the scale and the flag are cleared, so a button out of range or not in front of the
    // camera neither shows nor takes a press.
    if (sp.z < 0.01f || d > fadeEndDist) {
        scale = 0.f;
        b.interactable = false;
        if (Transform* t = transform()) t->setLocalScale(Vec3(0.f));
        return;
    }
    b.interactable = true;
    // Without the gameplay interface the label keeps its plain size, as if the canvas scale were
    // 1.
    const float s = UIGamePlayMain::Singleton ? UIGamePlayMain::Singleton->GetCanvasScalerScreenScale() : 1.f;
    scale = s * (1.f - d / fadeEndDist) * 0.8f;
    screenPos = Vec2(sp.x, sp.y);
    if (Transform* t = transform()) t->setLocalScale(Vec3(scale));
}
