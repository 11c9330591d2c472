/*
 * Carries activity, component ownership and death through the object tree. Each object caches in
 * activeInHierarchy_ whether it and all its ancestors are on; setActive() first refreshes that
 * cache down the subtree and only then lets propagateActivation() call the hooks, so a hook sees
 * the final state. Refs learn of a death through the shared life tokens, which markDead() clears.
 */
#include "engine/GameObject.h"

#include "engine/Physics.h"
#include "engine/Scene.h"

GameObject::GameObject(Scene* scene, std::string n) : name(std::move(n)), scene_(scene), transform_(this) {}

// All components are marked before the first is destroyed, so a destructor that checks a sibling's
// token finds it dead.
GameObject::~GameObject() {
    markDead();
    for (auto& c : components_)
        c->markDead();
}

Component::~Component() {
    markDead();
}

Transform* Component::transform() const {
    return owner_ ? &owner_->transform() : nullptr;
}

// The flag is stored in any case, but hooks run only for an awoken component on an active object
// outside a template store. enabledCalled_ pairs them: if deactivating the object already called
// OnDisable, disabling the component does not call it again.
void Component::setEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    if (!owner_ || !owner_->scene() || owner_->scene()->isTemplateStore() || !awoken_) return;
    if (!owner_->activeInHierarchy()) return;
    if (e && !enabledCalled_) {
        enabledCalled_ = true;
        OnEnable();
    } else if (!e && enabledCalled_) {
        enabledCalled_ = false;
        OnDisable();
    }
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && !pendingDestroy_ && owner_ && owner_->activeInHierarchy();
}

void GameObject::setLayerRecursively(int l) {
    layer_ = static_cast<int8_t>(l);
    for (Transform* c : transform_.children())
        c->gameObject()->setLayerRecursively(l);
}

// Reads the parent's cached value, so the parent must be refreshed first; the recursion goes top
// down for that reason.
void GameObject::refreshActive() {
    const Transform* p = transform_.parent();
    const bool now = activeSelf_ && (!p || p->gameObject()->activeInHierarchy_);
    // A subtree that already reads right below an unchanged object stays as it is.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    for (Transform* ch : transform_.children())
        ch->gameObject()->refreshActive();
}

void GameObject::setActive(bool a) {
    if (a == activeSelf_) return;
    const bool before = activeInHierarchy_;
    activeSelf_ = a;
    refreshActive();
    const bool after = activeInHierarchy_;
    // Under an inactive parent, setActive(true) changes activeSelf_ but before and after are both
    // false, so no hook runs.
    if (before != after) propagateActivation(after);
    if (colliderCount > 0) onTransformChanged();
}

void GameObject::propagateActivation(bool nowActive) {
    if (scene_ && !scene_->isTemplateStore()) {
        // Goes by index because a hook may add a component and reallocate the vector; one added
        // meanwhile is visited too.
        for (size_t i = 0; i < components_.size(); ++i) {
            Component* c = components_[i].get();
            if (c->pendingDestroy_) continue;
            if (nowActive) {
                scene_->wake(c);
            } else if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                c->OnDisable();
            }
        }
    }
    for (Transform* ch : transform_.children())
        if (ch->gameObject()->activeSelf_)  // an inactive child keeps its subtree asleep either way
            ch->gameObject()->propagateActivation(nowActive);
}

void GameObject::attach(std::unique_ptr<Component> c) {
    c->owner_ = this;
    // Asked here and not in Component's constructor, where the virtual call would not yet reach
    // the derived class.
    c->takenCalls_ = c->takenCalls();
    Component* raw = c.get();
    components_.push_back(std::move(c));
    // The count comes before the scene tests, so it also grows in a template store. Only the step
    // from 0 to 1 goes on to the colliders.
    if ((raw->takenCalls_ & Component::TakesEvents) && ++eventListeners == 1 && scene_ &&
        !scene_->isTemplateStore()) {
        // Pairs left out while no one listened are looked for again.
        for (Collider* col : getComponentsInChildren<Collider>(true))
            col->shapeChanged();
    }
    if (scene_) scene_->componentAttached(raw);
}

// The copy starts without owner and not yet awoken, keeping only settings such as enabled_. This
// object owns it; the returned pointer does not.
Component* GameObject::addComponentCopy(const Component& c) {
    auto copy = c.clone();
    Component* raw = copy.get();
    attach(std::move(copy));
    return raw;
}

// An object already marked as queued is not queued again, so many moves in a row need one entry.
void GameObject::onTransformChanged() {
    if (colliderCount > 0 && !queuedMove && scene_) scene_->queueMoved(this);
}

// The new parent may be inactive where the old one was not.
void GameObject::onParentChanged() {
    refreshActive();
}
