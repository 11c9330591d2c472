#include "engine/Engine.h"
#include "engine/PhysicsInternal.h"

int CharacterController::move(const Vec3& motion) {
    Transform* t = transform();
    const Vec3 start = t->position();
    t->setPosition(start + motion);
    const float dt = Engine::current() ? Engine::current()->time.deltaTime : 0.f;
    velocity_ = dt > 0.f ? motion / dt : Vec3(0);
    flags_ = CollidedNone;
    grounded_ = false;
    return flags_;
}
