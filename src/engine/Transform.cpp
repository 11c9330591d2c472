/*
 * Stores local poses in a tree and derives world poses from them on demand. Setters write local
 * values, after converting world input through the parent, and then call markDirty, which flags
 * the whole subtree. Readers go through updateWorld, which brings the ancestors up to date first
 * and caches the result until the next change. parent_ and the parent's children_ list describe
 * the same link, so setParent changes both together.
 */
#include "engine/Transform.h"

#include <algorithm>

#include "engine/GameObject.h"

// The walk doesn't stop at a transform that is already dirty, so version_ and the owner's callback
// register a change even when nobody read the pose in between. The cost grows with the size of the
// subtree.
void Transform::markDirty() {
    dirty_ = true;
    ++version_;
    owner_->onTransformChanged();
    for (Transform* c : children_)
        c->markDirty();
}

void Transform::updateWorld() const {
    if (!dirty_) return;
    const Mat4 local = math::trs(localPos_, localRot_, localScale_);
    if (parent_) {
        world_ = parent_->localToWorld() * local;
        // World rotation is built from the rotations alone, since the matrix also carries scale
        // and can't be read back as a pure rotation.
        worldRot_ = glm::normalize(parent_->rotation() * localRot_);
    } else {
        world_ = local;
        worldRot_ = localRot_;
    }
    dirty_ = false;
}

const Mat4& Transform::localToWorld() const {
    updateWorld();
    return world_;
}

Mat4 Transform::worldToLocal() const {
    return glm::inverse(localToWorld());
}

void Transform::setParent(Transform* p, bool worldPositionStays) {
    if (p == parent_ || p == this) return;
    if (p && p->isChildOf(this)) return;  // would make a cycle
    // The world pose has to be read before parent_ changes: a dirty transform would otherwise
    // compute it under the new parent.
    const Vec3 wp = position();
    const Quat wr = rotation();
    const Vec3 ws = lossyScale();
    if (parent_) {
        auto& v = parent_->children_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    parent_ = p;
    if (p) p->children_.push_back(this);
    if (worldPositionStays) {
        if (p) {
            localPos_ = p->inverseTransformPoint(wp);
            localRot_ = glm::normalize(glm::inverse(p->rotation()) * wr);
            const Vec3 ps = p->lossyScale();
            // Dividing by the parent's scale undoes it: a world scale of 2 under a parent scale of
            // 4 gives a local 0.5. A parent axis of zero gives 0 instead of a division by zero.
            localScale_ =
                Vec3(ps.x != 0 ? ws.x / ps.x : 0, ps.y != 0 ? ws.y / ps.y : 0, ps.z != 0 ? ws.z / ps.z : 0);
        } else {
            localPos_ = wp;
            localRot_ = wr;
            localScale_ = ws;
        }
    }
    owner_->onParentChanged();
    markDirty();
}

// Each round matches one path part among the direct children of the last match. The first child
// with the name wins and there is no going back: if two children are called "a" and only the
// second has a "b", "a/b" returns nullptr.
Transform* Transform::find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->owner_->name == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    // An empty path never leaves this transform and counts as not found. A trailing slash is
    // harmless: "a/" finds "a".
    return cur == this ? nullptr : const_cast<Transform*>(cur);
}

// A child is tested before its own descendants, and those before the next sibling, so a deep match
// under the first child wins over a direct second child.
Transform* Transform::findDeep(std::string_view name) const {
    for (Transform* c : children_) {
        if (c->owner_->name == name) return c;
        if (Transform* d = c->findDeep(name)) return d;
    }
    return nullptr;
}

int Transform::siblingIndex() const {
    if (!parent_) return 0;
    const auto& v = parent_->children_;
    return static_cast<int>(std::find(v.begin(), v.end(), this) - v.begin());
}

// This transform is taken out before clamping, so the upper limit is the number of its siblings.
// With three children, index 9 becomes 2, the last place. A root has no list to move in and is
// left alone.
void Transform::setSiblingIndex(int i) {
    if (!parent_) return;
    auto& v = parent_->children_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    i = std::clamp(i, 0, static_cast<int>(v.size()));
    v.insert(v.begin() + i, this);
}

// Counts a transform as a child of itself, and gives false for null. setParent uses it to refuse a
// descendant as the new parent.
bool Transform::isChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_)
        t = t->parent_;
    return t;
}

void Transform::setLocalPosition(const Vec3& p) {
    localPos_ = p;
    markDirty();
}
void Transform::setLocalRotation(const Quat& q) {
    localRot_ = glm::normalize(q);
    markDirty();
}
void Transform::setLocalScale(const Vec3& s) {
    localScale_ = s;
    markDirty();
}
// Setting both values before one markDirty walks the subtree and notifies owners once instead of
// twice.
void Transform::setLocalPositionAndRotation(const Vec3& p, const Quat& q) {
    localPos_ = p;
    localRot_ = glm::normalize(q);
    markDirty();
}
Vec3 Transform::localEulerAngles() const {
    return math::eulerAngles(localRot_);
}
void Transform::setLocalEulerAngles(const Vec3& e) {
    setLocalRotation(math::euler(e));
}

Vec3 Transform::position() const {
    return Vec3(localToWorld()[3]);
}
Quat Transform::rotation() const {
    updateWorld();
    return worldRot_;
}
Vec3 Transform::eulerAngles() const {
    return math::eulerAngles(rotation());
}
// Takes the lengths of the matrix's axis columns, so the result is never negative: a local scale
// of -1 on a root reads as 1.
Vec3 Transform::lossyScale() const {
    const Mat4& m = localToWorld();
    return {glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))};
}

void Transform::setPosition(const Vec3& p) {
    localPos_ = parent_ ? parent_->inverseTransformPoint(p) : p;
    markDirty();
}
void Transform::setRotation(const Quat& q) {
    // World rotation is parent * local, so the parent's inverse goes on the left to solve for
    // local.
    localRot_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
    markDirty();
}
void Transform::setEulerAngles(const Vec3& e) {
    setRotation(math::euler(e));
}
void Transform::setPositionAndRotation(const Vec3& p, const Quat& q) {
    localPos_ = parent_ ? parent_->inverseTransformPoint(p) : p;
    localRot_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
    markDirty();
}
void Transform::setForward(const Vec3& f) {
    setRotation(math::lookRotation(f));
}

// The fourth component of 1 makes the translation apply. transformDirection uses the rotation
// alone, so it ignores position and scale and keeps the length.
Vec3 Transform::transformPoint(const Vec3& p) const {
    return Vec3(localToWorld() * Vec4(p, 1));
}
Vec3 Transform::inverseTransformPoint(const Vec3& p) const {
    return Vec3(worldToLocal() * Vec4(p, 1));
}
Vec3 Transform::transformDirection(const Vec3& d) const {
    return rotation() * d;
}
Vec3 Transform::inverseTransformDirection(const Vec3& d) const {
    return glm::inverse(rotation()) * d;
}

void Transform::translate(const Vec3& d, bool worldSpace) {
    // A local offset is turned but not scaled, so its length is in world units in both modes.
    setPosition(position() + (worldSpace ? d : rotation() * d));
}

// Multiplying on the left turns about the world axes, on the right about the object's own axes.
void Transform::rotate(const Vec3& e, bool worldSpace) {
    const Quat q = math::euler(e);
    if (worldSpace)
        setRotation(q * rotation());
    else
        setLocalRotation(localRot_ * q);
}

// Turns the offset from the point and the orientation by the same rotation. From (1,0,0), 180
// degrees about the y axis through the origin leads to (-1,0,0).
void Transform::rotateAround(const Vec3& point, const Vec3& axis, float deg) {
    const Quat q = math::angleAxis(deg, axis);
    setPositionAndRotation(point + q * (position() - point), q * rotation());
}

void Transform::lookAt(const Vec3& target, const Vec3& worldUp) {
    const Vec3 d = target - position();
    // A target at practically the same position gives no direction, so the rotation stays as it
    // was.
    if (glm::length(d) > 1e-6f) setRotation(math::lookRotation(d, worldUp));
}
