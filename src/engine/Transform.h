#pragma once
#include <string_view>
#include <vector>

#include "engine/Math.h"

class GameObject;

// Position, rotation and scale of a scene object relative to its parent. The world pose is
// cached and recomputed lazily; changing a transform marks it and all descendants dirty.
class Transform {
public:
    explicit Transform(GameObject* owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject* gameObject() const { return owner_; }
    Transform* parent() const { return parent_; }
    // Re-parents; with worldPositionStays the world pose is kept, otherwise the local one.
    void setParent(Transform* p, bool worldPositionStays = true);
    const std::vector<Transform*>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* child(int i) const { return children_.at(static_cast<size_t>(i)); }
    // Direct child by name, or a path "a/b/c" through descendants; nullptr when absent.
    Transform* find(std::string_view path) const;
    // Any descendant with this name, depth first.
    Transform* findDeep(std::string_view name) const;
    int siblingIndex() const;
    void setSiblingIndex(int i);
    bool isChildOf(const Transform* other) const;
    Transform* root();

    const Vec3& localPosition() const { return localPos_; }
    const Quat& localRotation() const { return localRot_; }
    const Vec3& localScale() const { return localScale_; }
    void setLocalPosition(const Vec3& p);
    void setLocalRotation(const Quat& q);
    void setLocalScale(const Vec3& s);
    void setLocalPositionAndRotation(const Vec3& p, const Quat& q);
    Vec3 localEulerAngles() const;
    void setLocalEulerAngles(const Vec3& e);

    Vec3 position() const;
    Quat rotation() const;
    Vec3 eulerAngles() const;
    Vec3 lossyScale() const;
    void setPosition(const Vec3& p);
    void setRotation(const Quat& q);
    void setEulerAngles(const Vec3& e);
    void setPositionAndRotation(const Vec3& p, const Quat& q);

    Vec3 forward() const { return rotation() * math::Forward; }
    Vec3 right() const { return rotation() * math::Right; }
    Vec3 up() const { return rotation() * math::Up; }
    void setForward(const Vec3& f);

    const Mat4& localToWorld() const;
    Mat4 worldToLocal() const;
    Vec3 transformPoint(const Vec3& p) const;
    Vec3 inverseTransformPoint(const Vec3& p) const;
    Vec3 transformDirection(const Vec3& d) const;
    Vec3 inverseTransformDirection(const Vec3& d) const;

    void translate(const Vec3& d, bool worldSpace = false);
    // Rotates by Euler degrees about the local axes (or the world axes).
    void rotate(const Vec3& eulerDeg, bool worldSpace = false);
    void rotateAround(const Vec3& point, const Vec3& axis, float deg);
    void lookAt(const Vec3& target, const Vec3& worldUp = math::Up);

    // Increases whenever the world pose changes; colliders use it to know when to resync.
    unsigned version() const { return version_; }

private:
    friend class GameObject;
    friend class Scene;
    void markDirty();
    void updateWorld() const;

    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPos_{0};
    Quat localRot_{1, 0, 0, 0};
    Vec3 localScale_{1};
    mutable bool dirty_ = true;
    mutable Mat4 world_{1};
    mutable Quat worldRot_{1, 0, 0, 0};
    unsigned version_ = 0;
};
