#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Math.h"

struct RenderSettings;

// Owns scene objects and runs their frame hooks. A scene made as a template store holds object
// templates: nothing in it wakes, updates or collides; it is only copied from.
class Scene {
public:
    explicit Scene(bool templateStore = false) : templateStore_(templateStore) {}
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene();

    bool isTemplateStore() const { return templateStore_; }
    // The settings whose draw list this scene's renderers join (the engine's own); none for a
    // template store.
    RenderSettings* renderSettings() const { return render_; }
    void setRenderSettings(RenderSettings* r) { render_ = r; }

    GameObject* createObject(std::string name, Transform* parent = nullptr);
    // Deep copy of a template tree (components, names, tags, layers, active flags, children).
    GameObject* instantiate(const GameObject& tmpl, Transform* parent = nullptr);
    GameObject* instantiate(const GameObject& tmpl, const Vec3& pos, const Quat& rot,
                            Transform* parent = nullptr);
    // Takes effect at the end of the frame; children go with their parent.
    void destroy(GameObject* obj);
    void destroy(Component* c);
    // Destroys everything now (OnDestroy included); used when a scene is torn down.
    void clear();

    // Only active objects unless asked; first in creation order.
    GameObject* find(std::string_view name, bool includeInactive = false) const;
    GameObject* findWithTag(std::string_view tag) const;
    std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
    template <class T>
    T* findObjectOfType(bool includeInactive = false) const {
        for (Component* c : componentsOfType<T>())
            if (findable(c, includeInactive)) return dynamic_cast<T*>(c);
        return nullptr;
    }
    template <class T>
    std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (Component* c : componentsOfType<T>())
            if (findable(c, includeInactive)) out.push_back(dynamic_cast<T*>(c));
        return out;
    }
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    size_t componentCount() const { return componentCount_; }

    // Frame phases, in the order the engine runs them.
    void runStarts();
    void runUpdates();
    void runLateUpdates();
    void flushDestroys();

    // Objects with colliders whose world pose changed since the last call (none destroyed).
    std::vector<GameObject*> takeMovedObjects();

    // Bookkeeping used by GameObject.
    void componentAttached(Component* c);
    void wake(Component* c);
    void queueMoved(GameObject* o);

private:
    // Every component that is a T, in object order, whatever its state: looked up once per type
    // until an object or a component comes or goes, so that asking each frame for the few
    // labels among a large raft does not test every component of it.
    template <class T>
    const std::vector<Component*>& componentsOfType() const {
        TypeList& l = typeLists_[std::type_index(typeid(T))];
        if (l.version != structureVersion_) {
            l.version = structureVersion_;
            l.components.clear();
            for (auto& o : objects_)
                for (auto& c : o->components_)
                    if (dynamic_cast<T*>(c.get())) l.components.push_back(c.get());
        }
        return l.components;
    }
    bool findable(const Component* c, bool includeInactive) const {
        const GameObject* o = c->owner_;
        return !o->pendingDestroy_ && (includeInactive || o->activeInHierarchy()) && !c->pendingDestroy_;
    }
    struct TypeList {
        uint64_t version = ~0ull;
        std::vector<Component*> components;
    };
    mutable std::unordered_map<std::type_index, TypeList> typeLists_;
    // Raised whenever objects or components are added or removed.
    uint64_t structureVersion_ = 0;

    GameObject* cloneTree(const GameObject& src, Transform* parent, RefRemap& remap,
                          std::vector<GameObject*>& made);
    void markDestroy(GameObject* o);

    bool templateStore_;
    RenderSettings* render_ = nullptr;
    int suspendWake_ = 0;
    std::vector<std::unique_ptr<GameObject>> objects_;
    size_t componentCount_ = 0;
    // In creation order, each holding only the components whose class takes that call: those
    // not yet started (Start, Update or LateUpdate), and those with an Update or a LateUpdate.
    std::vector<Component*> starts_;
    std::vector<Component*> updates_;
    std::vector<Component*> lateUpdates_;
    std::vector<GameObject*> pendingObjects_;
    std::vector<Component*> pendingComponents_;
    // Destroyed objects leave it as they go (their queuedMove tells).
    std::vector<GameObject*> moved_;
    bool anyPending_ = false;
};
