/*
 * Keeps the scene's objects in creation order and drives them through creation or copying, waking,
 * frame calls and removal. An attached component joins the call lists it takes part in and wakes
 * if its object is active; runStarts marks it started, which runUpdates and runLateUpdates
 * require. Destroying only marks and queues: flushDestroys later runs the hooks, drops the raw
 * pointers from the lists and then frees the memory. Adding or removing objects or components
 * raises structureVersion_, so the cached type lists get rebuilt.
 */
#include "engine/Scene.h"

#include <algorithm>

// Goes through clear() so that OnDisable and OnDestroy run while the scene's lists still exist.
Scene::~Scene() {
    clear();
}

// The returned pointer stays good when objects_ grows, since only the unique_ptr moves. It ends
// when flushDestroys or clear erases the object.
GameObject* Scene::createObject(std::string name, Transform* parent) {
    ++structureVersion_;
    objects_.push_back(std::make_unique<GameObject>(this, std::move(name)));
    GameObject* o = objects_.back().get();
    if (parent) o->transform().setParent(parent, false);
    return o;
}

void Scene::componentAttached(Component* c) {
    ++structureVersion_;
    // A template store still raises the version, so type lookups see the component, but it is
    // never counted, listed or woken.
    if (templateStore_) return;
    ++componentCount_;
    // A class with only an Update is queued here too: runUpdates skips whatever is not started_,
    // and only runStarts sets that flag.
    if (c->takenCalls_ & (Component::TakesStart | Component::TakesUpdate | Component::TakesLateUpdate))
        starts_.push_back(c);
    if (c->takenCalls_ & Component::TakesUpdate) updates_.push_back(c);
    if (c->takenCalls_ & Component::TakesLateUpdate) lateUpdates_.push_back(c);
    // While a tree is being copied suspendWake_ is above zero, and instantiate wakes the copies
    // itself once their references are remapped.
    if (suspendWake_ == 0 && c->gameObject()->activeInHierarchy()) wake(c);
}

void Scene::wake(Component* c) {
    if (templateStore_ || c->pendingDestroy_) return;
    // Awake runs even on a disabled component, once in its life. The flag is set before the call,
    // so a wake() reached from inside Awake does not run it again.
    if (!c->awoken_) {
        c->awoken_ = true;
        c->Awake();
    }
    // All of this is read after Awake, which may have disabled the component, switched its object
    // off or destroyed it. enabledCalled_ records that an OnDisable is owed, and flushDestroys
    // pays it.
    if (c->enabled_ && !c->enabledCalled_ && c->owner_->activeInHierarchy() && !c->pendingDestroy_) {
        c->enabledCalled_ = true;
        c->OnEnable();
    }
}

// Copies depth first, so made lists a parent before its children, and waking follows that order.
// Each source object and transform is paired with its copy in remap, as is each copied component;
// remapRefs uses the pairs after the whole tree exists.
GameObject* Scene::cloneTree(const GameObject& src, Transform* parent, RefRemap& remap,
                             std::vector<GameObject*>& made) {
    ++structureVersion_;
    objects_.push_back(std::make_unique<GameObject>(this, src.name));
    GameObject* o = objects_.back().get();
    made.push_back(o);
    remap.add(&src, o);
    remap.add(&src.transform(), &o->transform());
    o->tag = src.tag;
    o->layer_ = src.layer_;
    o->activeSelf_ = src.activeSelf_;
    if (parent) o->transform().setParent(parent, false);
    o->refreshActive();
    o->transform().setLocalPositionAndRotation(src.transform().localPosition(),
                                               src.transform().localRotation());
    o->transform().setLocalScale(src.transform().localScale());
    // A raft of copies keeps each list at its size instead of the next power of two.
    o->components_.reserve(src.components_.size());
    if (!src.transform().children().empty())
        o->transform().children_.reserve(src.transform().children().size());
    for (auto& c : src.components_) {
        // A component already marked for destruction gets no copy and no entry in remap.
        if (c->pendingDestroy_) continue;
        Component* copy = o->addComponentCopy(*c);
        remap.add(c.get(), copy);
    }
    for (Transform* ch : src.transform().children())
        cloneTree(*ch->gameObject(), &o->transform(), remap, made);
    return o;
}

GameObject* Scene::instantiate(const GameObject& tmpl, Transform* parent) {
    // A counter rather than a flag, so that nested copies keep waking suspended until the
    // outermost one is done.
    ++suspendWake_;
    RefRemap remap;
    std::vector<GameObject*> made;
    GameObject* root = cloneTree(tmpl, parent, remap, made);
    remap.seal();
    // References are remapped only now, because a component may point at an object that is copied
    // later in the tree. Waking comes after this loop, so no Awake sees a reference not yet
    // remapped.
    for (GameObject* o : made)
        for (auto& c : o->components_)
            c->remapRefs(remap);
    --suspendWake_;
    if (suspendWake_ == 0 && !templateStore_) {
        for (GameObject* o : made) {
            if (!o->activeInHierarchy()) continue;
            // Goes by index and reads the size each time, because an Awake may add components and
            // make the vector reallocate. One added that way was woken on attaching, and the flags
            // in wake() make the second call do nothing.
            for (size_t i = 0; i < o->components_.size(); ++i)
                wake(o->components_[i].get());
        }
    }
    return root;
}

GameObject* Scene::instantiate(const GameObject& tmpl, const Vec3& pos, const Quat& rot, Transform* parent) {
    ++suspendWake_;
    GameObject* root = nullptr;
    {
        RefRemap remap;
        std::vector<GameObject*> made;
        root = cloneTree(tmpl, parent, remap, made);
        // Replaces the root's copied local pose with the requested one before anything wakes, so
        // an Awake already finds the object in place.
        root->transform().setPositionAndRotation(pos, rot);
        remap.seal();
        for (GameObject* o : made)
            for (auto& c : o->components_)
                c->remapRefs(remap);
        --suspendWake_;
        if (suspendWake_ == 0 && !templateStore_) {
            for (GameObject* o : made) {
                if (!o->activeInHierarchy()) continue;
                for (size_t i = 0; i < o->components_.size(); ++i)
                    wake(o->components_[i].get());
            }
        }
    }
    return root;
}

// Marks the object and then everything below it. Stopping at a marked object keeps it from being
// queued twice, for instance when a child is destroyed first and its parent later in the same
// frame.
void Scene::markDestroy(GameObject* o) {
    if (o->pendingDestroy_) return;
    o->pendingDestroy_ = true;
    pendingObjects_.push_back(o);
    for (Transform* ch : o->transform().children())
        markDestroy(ch->gameObject());
}

void Scene::destroy(GameObject* obj) {
    // Null, an object already gone and one owned by another scene are ignored.
    if (!obj || obj->isDestroyed() || obj->scene_ != this) return;
    markDestroy(obj);
    anyPending_ = true;
}

void Scene::destroy(Component* c) {
    if (!c || c->isDestroyed() || c->pendingDestroy_) return;
    c->pendingDestroy_ = true;
    pendingComponents_.push_back(c);
    anyPending_ = true;
}

void Scene::flushDestroys() {
    // OnDestroy may destroy more; keep going until nothing is left.
    while (anyPending_) {
        // Lowered before the hooks run, so a destroy() called from one raises it again and brings
        // another round. The queues are swapped out for the same reason: hooks append to fresh
        // vectors, not to those being walked.
        anyPending_ = false;
        std::vector<GameObject*> objs;
        objs.swap(pendingObjects_);
        std::vector<Component*> comps;
        comps.swap(pendingComponents_);

        for (Component* c : comps) {
            if (c->isDestroyed()) continue;
            if (c->owner_->pendingDestroy_) continue;  // goes with its object below
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                c->OnDisable();
            }
            if (c->awoken_) c->OnDestroy();
        }
        // Both hooks run for the whole batch before anything is marked dead, so an OnDestroy can
        // still reach the other objects leaving with it.
        for (GameObject* o : objs)
            for (size_t i = 0; i < o->components_.size(); ++i) {
                Component* c = o->components_[i].get();
                if (c->enabledCalled_) {
                    c->enabledCalled_ = false;
                    c->OnDisable();
                }
                if (c->awoken_) c->OnDestroy();
            }
        // Everything in this batch now reads as gone.
        for (Component* c : comps)
            if (!c->owner_->pendingDestroy_) c->markDead();
        bool anyQueued = false;
        for (GameObject* o : objs) {
            o->markDead();
            anyQueued |= o->queuedMove;
            for (auto& c : o->components_)
                c->markDead();
        }
        // From here to the erase of the call lists, every raw pointer to the batch is dropped
        // while alive_ can still be read; the memory is freed further down.
        if (anyQueued) std::erase_if(moved_, [](GameObject* o) { return !o->alive_; });
        auto dead = [](Component* c) { return !c->alive_; };
        std::erase_if(starts_, dead);
        std::erase_if(updates_, dead);
        std::erase_if(lateUpdates_, dead);
        for (GameObject* o : objs)
            componentCount_ -= o->components_.size();
        // Components destroyed on their own leave a surviving owner. The erase frees c, so the
        // counter and the owner's eventListeners are adjusted first.
        for (Component* c : comps) {
            if (c->owner_->pendingDestroy_) continue;
            --componentCount_;
            if (c->takenCalls_ & Component::TakesEvents) --c->owner_->eventListeners;
            auto& v = c->owner_->components_;
            v.erase(std::remove_if(v.begin(), v.end(), [c](auto& p) { return p.get() == c; }), v.end());
        }
        // One pass over each surviving parent's children, however many of them go: a whole raft
        // taken off its root at once stays linear.
        std::vector<Transform*> parents;
        for (GameObject* o : objs) {
            Transform* p = o->transform().parent_;
            if (p && !p->gameObject()->pendingDestroy_) parents.push_back(p);
        }
        // Sorting brings equal parents together for unique: 500 siblings leaving one parent give
        // 500 entries, which shrink to one and cost one pass over its children.
        std::sort(parents.begin(), parents.end());
        parents.erase(std::unique(parents.begin(), parents.end()), parents.end());
        for (Transform* p : parents)
            std::erase_if(p->children_, [](Transform* t) { return !t->gameObject()->alive_; });
        // Only this batch goes: an object that an OnDestroy above marked is still queued for the
        // next round, which must find it alive.
        if (!objs.empty())
            objects_.erase(
                std::remove_if(objects_.begin(), objects_.end(), [](auto& p) { return !p->alive_; }),
                objects_.end());
        ++structureVersion_;
        if (!pendingObjects_.empty() || !pendingComponents_.empty()) anyPending_ = true;
    }
}

// Marks only the roots, since markDestroy reaches the rest, and sets anyPending_ itself because
// markDestroy does not. Objects that a hook created during the flush and left unmarked are freed
// by objects_.clear() without hooks.
void Scene::clear() {
    for (auto& o : objects_)
        if (!o->transform().parent()) markDestroy(o.get());
    anyPending_ = !pendingObjects_.empty();
    flushDestroys();
    objects_.clear();
    ++structureVersion_;
    starts_.clear();
    updates_.clear();
    lateUpdates_.clear();
    componentCount_ = 0;
    moved_.clear();
}

// A linear scan in creation order, so the earliest of several equal names wins. Objects marked for
// destruction are passed over even before the flush.
GameObject* Scene::find(std::string_view name, bool includeInactive) const {
    for (auto& o : objects_)
        if (!o->pendingDestroy_ && o->name == name && (includeInactive || o->activeInHierarchy()))
            return o.get();
    return nullptr;
}

GameObject* Scene::findWithTag(std::string_view tag) const {
    for (auto& o : objects_)
        if (!o->pendingDestroy_ && o->tag == tag && o->activeInHierarchy()) return o.get();
    return nullptr;
}

std::vector<GameObject*> Scene::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (!o->pendingDestroy_ && o->tag == tag && o->activeInHierarchy()) out.push_back(o.get());
    return out;
}

void Scene::runStarts() {
    // Components woken during a Start get theirs in the same pass. Those still asleep or
    // inactive wait in the queue for a later frame.
    bool anyStarted = false;
    // The size is read on every turn, so components queued by a Start are reached in this same
    // pass.
    for (size_t i = 0; i < starts_.size(); ++i) {
        Component* c = starts_[i];
        if (!c->started_ && c->awoken_ && c->isActiveAndEnabled()) {
            c->started_ = true;
            anyStarted = true;
            c->Start();
        }
    }
    // Started entries are dropped only after the loop, which keeps its indexes valid. With 500
    // left in room for 8192, 500 * 8 = 4000 is below 8192 and the room is above 4096, so it is
    // given back.
    if (anyStarted) {
        std::erase_if(starts_, [](Component* c) { return c->started_; });
        // A raft built or loaded in one go queues every element here once; the room it took is
        // given back rather than held for the rest of the game.
        if (starts_.size() * 8 < starts_.capacity() && starts_.capacity() > 4096) starts_.shrink_to_fit();
    }
}

void Scene::runUpdates() {
    // The count is fixed at the start, so a component added by an Update waits for the next frame.
    // The second bound ends the loop early if the list gets shorter meanwhile.
    const size_t n = updates_.size();
    for (size_t i = 0; i < n && i < updates_.size(); ++i) {
        Component* c = updates_[i];
        if (c->started_ && c->isActiveAndEnabled()) c->Update();
    }
}

void Scene::runLateUpdates() {
    const size_t n = lateUpdates_.size();
    for (size_t i = 0; i < n && i < lateUpdates_.size(); ++i) {
        Component* c = lateUpdates_[i];
        if (c->started_ && c->isActiveAndEnabled()) c->LateUpdate();
    }
}

// Sets queuedMove without testing it, so a second call before takeMovedObjects would list the
// object twice.
void Scene::queueMoved(GameObject* o) {
    if (templateStore_) return;
    o->queuedMove = true;
    moved_.push_back(o);
}

std::vector<GameObject*> Scene::takeMovedObjects() {
    std::vector<GameObject*> out;
    out.swap(moved_);
    // Clearing the flag lets a later move queue the object again, and tells flushDestroys that
    // moved_ no longer holds it.
    for (GameObject* o : out)
        o->queuedMove = false;
    return out;
}
