#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Tag.h"
#include "engine/Transform.h"

class Scene;

// A named node of the scene with a transform and components.
class GameObject {
public:
    GameObject(Scene* scene, std::string name);
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    std::string name;
    Tag tag;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene* scene() const { return scene_; }
    int layer() const { return layer_; }
    void setLayer(int l) { layer_ = static_cast<int8_t>(l); }
    // Sets the layer on this object and every descendant.
    void setLayerRecursively(int l);

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool a);
    bool isDestroyed() const { return !alive_; }
    bool isPendingDestroy() const { return pendingDestroy_; }
    // Made when first asked for (by a Ref): most objects of a large raft are never handed out.
    const std::shared_ptr<Life>& lifeToken() const {
        if (!life_) life_ = std::make_shared<Life>(Life{alive_});
        return life_;
    }

    template <class T, class... A>
    T* addComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = c.get();
        attach(std::move(c));
        return raw;
    }
    Component* addComponentCopy(const Component& c);

    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (!c->pendingDestroy_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (!c->pendingDestroy_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // This object first, then each ancestor.
    template <class T>
    T* getComponentInParent() const {
        for (const Transform* t = &transform_; t; t = t->parent())
            if (T* c = t->gameObject()->getComponent<T>()) return c;
        return nullptr;
    }
    // This object first, then descendants depth first; inactive ones only when asked.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (T* c = getComponent<T>()) return c;
        for (Transform* ch : transform_.children())
            if (T* c = ch->gameObject()->getComponentInChildren<T>(includeInactive)) return c;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collectInChildren<T>(out, includeInactive);
        return out;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Scene bookkeeping; not for game code.
    void onTransformChanged();
    void onParentChanged();

private:
    friend class Scene;
    friend class Component;
    template <class T>
    void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (auto& c : components_)
            if (!c->pendingDestroy_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (Transform* ch : transform_.children())
            ch->gameObject()->collectInChildren<T>(out, includeInactive);
    }
    void attach(std::unique_ptr<Component> c);
    void propagateActivation(bool nowActive);
    // Recomputes the cached hierarchy state of this object and its subtree.
    void refreshActive();

    void markDead() {
        alive_ = false;
        if (life_) life_->alive = false;
    }
    // Words first, then the small fields packed together: a raft holds two of these per floor.
    Scene* scene_;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    mutable std::shared_ptr<Life> life_;

public:
    // Scene bookkeeping; not for game code. An object carries a few colliders and listeners.
    int16_t colliderCount = 0;
    // Components here that hear of trigger and contact events.
    int16_t eventListeners = 0;
    bool queuedMove = false;

private:
    int8_t layer_ = 0;  // layers are 0..31 (see layerBit)
    bool activeSelf_ : 1 = true;
    bool activeInHierarchy_ : 1 = true;  // activeSelf_ of this object and every ancestor
    bool pendingDestroy_ : 1 = false;
    bool alive_ : 1 = true;
};
