#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Ref.h"

class GameObject;
class Transform;
class Collider;
struct ContactInfo;
struct ControllerHit;
class RefRemap;

// Base of every behaviour on a scene object. The scene calls the frame hooks; a component is
// copied (through clone) when its object's template is instantiated.
class Component {
public:
    Component() = default;
    // A copy is a fresh component: it shares nothing with the original but its settings.
    Component(const Component& o) : enabled_(o.enabled_) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    GameObject* gameObject() const { return owner_; }
    Transform* transform() const;
    bool enabled() const { return enabled_; }
    void setEnabled(bool e);
    bool isActiveAndEnabled() const;
    bool isDestroyed() const { return !alive_; }
    // Made when first asked for (by a Ref): most components of a large raft are never handed out.
    const std::shared_ptr<Life>& lifeToken() const {
        if (!life_) life_ = std::make_shared<Life>(Life{alive_});
        return life_;
    }

    // Called when the component comes to life in the scene (at once, or at the first activation).
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    // Before the component's first Update.
    virtual void Start() {}
    virtual void Update() {}
    // After every component's Update of the frame.
    virtual void LateUpdate() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider* /*other*/) {}
    virtual void OnTriggerExit(Collider* /*other*/) {}
    virtual void OnContactBegin(const ContactInfo& /*contact*/) {}
    virtual void OnControllerColliderHit(const ControllerHit& /*hit*/) {}

    virtual std::unique_ptr<Component> clone() const = 0;

    // Which of the calls above the component's class has its own body for. The scene lists
    // components by the calls they take, so that a frame costs what reacts, not what exists.
    enum TakenCalls : uint8_t {
        TakesStart = 1,
        TakesUpdate = 2,
        TakesLateUpdate = 4,
        TakesEvents = 8,
        TakesAll = 15
    };
    virtual uint8_t takenCalls() const { return TakesAll; }
    // After Instantiate: point Ref fields that aimed into the template at the matching copies.
    virtual void remapRefs(const RefRemap& /*m*/) {}

private:
    friend class GameObject;
    friend class Scene;
    void markDead() {
        alive_ = false;
        if (life_) life_->alive = false;
    }
    GameObject* owner_ = nullptr;
    mutable std::shared_ptr<Life> life_;
    // The state packed into the last two bytes: a derived class's first small fields fill the
    // rest of the word instead of a word of their own (a raft holds a few of these per element).
    bool enabled_ : 1 = true;
    bool awoken_ : 1 = false;
    bool started_ : 1 = false;
    bool enabledCalled_ : 1 = false;
    bool pendingDestroy_ : 1 = false;
    bool alive_ : 1 = true;
    uint8_t takenCalls_ = TakesAll;
};

// Derive from ComponentT<Me> (or ComponentT<Me, SomeBase>) to get clone() for free.
template <class Derived, class Base = Component>
class ComponentT : public Base {
public:
    using Base::Base;
    std::unique_ptr<Component> clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
    uint8_t takenCalls() const override {
        // A call named through Derived has Component's type only when no class between them
        // declares it.
        constexpr bool start = !std::is_same_v<decltype(&Derived::Start), void (Component::*)()>;
        constexpr bool update = !std::is_same_v<decltype(&Derived::Update), void (Component::*)()>;
        constexpr bool late = !std::is_same_v<decltype(&Derived::LateUpdate), void (Component::*)()>;
        constexpr bool events =
            !std::is_same_v<decltype(&Derived::OnTriggerEnter), void (Component::*)(Collider*)> ||
            !std::is_same_v<decltype(&Derived::OnTriggerExit), void (Component::*)(Collider*)> ||
            !std::is_same_v<decltype(&Derived::OnContactBegin), void (Component::*)(const ContactInfo&)>;
        return static_cast<uint8_t>(
            (start ? Component::TakesStart : 0) | (update ? Component::TakesUpdate : 0) |
            (late ? Component::TakesLateUpdate : 0) | (events ? Component::TakesEvents : 0));
    }
};

// Maps template objects and components to their copies during Instantiate: a sorted list, for
// a template tree is small and a hash map would cost an allocation per entry on every copy.
class RefRemap {
public:
    void add(const void* from, void* to) { pairs_.emplace_back(from, to); }
    // Once every pair is in, before the lookups.
    void seal() {
        std::sort(pairs_.begin(), pairs_.end(),
                  [](const auto& a, const auto& b) { return std::less<const void*>()(a.first, b.first); });
    }
    void* find(const void* from) const {
        auto it = std::lower_bound(pairs_.begin(), pairs_.end(), from, [](const auto& e, const void* k) {
            return std::less<const void*>()(e.first, k);
        });
        return it != pairs_.end() && it->first == from ? it->second : nullptr;
    }
    template <class T>
    void remap(Ref<T>& r) const {
        if (!r.rawUnchecked()) return;
        if (void* to = find(static_cast<const void*>(r.rawUnchecked()))) r.reset(static_cast<T*>(to));
    }
    template <class T>
    void remap(T*& p) const {
        if (!p) return;
        if (void* to = find(static_cast<const void*>(p))) p = static_cast<T*>(to);
    }

private:
    std::vector<std::pair<const void*, void*>> pairs_;
};
