/*
 * Finds the flame and light parts of a torch model and switches the light by the hour of the day.
 * Start looks the parts up, Update then sets the light each frame, and setEnabled switches the
 * flames separately.
 */
#include "devices/StandingTorchScript.h"

#include "engine/GameObject.h"
#include "environment/Daytime.h"

namespace {

GameObject* childNamed(GameObject* parent, const char* name) {
    if (!parent) return nullptr;
    // Looks at direct children only; the first match wins.
    for (int i = 0; i < parent->transform().childCount(); ++i) {
        GameObject* c = parent->transform().child(i)->gameObject();
        if (c->name == name) return c;
    }
    return nullptr;
}

}  // namespace

void StandingTorchScript::remapRefs(const RefRemap& m) {
    m.remap(fire);
    m.remap(fireEx);
    m.remap(light);
}

void StandingTorchScript::findParts() {
    // The order matters: FireEx is sought under the fire, and the light under FireEx. Fields
    // already set are kept.
    if (!fire) fire.reset(childNamed(gameObject(), "Fire"));
    if (!fireEx) fireEx.reset(childNamed(fire.get(), "FireEx"));
    if (!light && fireEx && fireEx->transform().childCount() > 0)
        light.reset(fireEx->transform().child(0)->gameObject());
}

void StandingTorchScript::Start() {
    findParts();
}

void StandingTorchScript::Update() {
    if (GameObject* l = light.get()) l->setActive(Daytime::IsTorchLightTime(Daytime::API_GetHour()));
}

void StandingTorchScript::setEnabled(bool b) {
    if (GameObject* f = fire.get()) f->setActive(b);
    if (GameObject* f = fireEx.get()) f->setActive(b);
}
