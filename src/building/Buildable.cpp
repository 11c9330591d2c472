#include "building/Buildable.h"

#include "building/BuildSystem.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"

bool isWallLike(BuildableType t) {
    return t == BuildableType::Wall || t == BuildableType::WallWithWindow || t == BuildableType::Door;
}

bool isGroundKind(BuildableType t) {
    return t == BuildableType::Floor || t == BuildableType::Stairs || t == BuildableType::Floor_Catcher ||
           t == BuildableType::Bad;
}

bool isSeeThroughForFloor(BuildableType t) {
    return isWallLike(t) || t == BuildableType::Pillar || t == BuildableType::PillarHorizontal;
}

bool Buildable::applyDamage(int d) {
    BuildSystem* bs = BuildSystem::Singleton;
    if (type == BuildableType::Floor && bs && bs->countBuildablesForType(BuildableType::Floor) <= 1)
        return false;
    health -= d;
    if (health > 0) return false;
    if (bs) bs->onBuildableDestroyed(this);
    Destroy(gameObject());
    return true;
}

std::string Buildable::getStringName() const {
    switch (type) {
        case BuildableType::Floor:
            return "地板";
        case BuildableType::Stairs:
            return "楼梯";
        case BuildableType::Wall:
            return "墙";
        case BuildableType::Floor_Catcher:
            return "捕手";
        case BuildableType::WallBalustrade:
            return "栏杆";
        case BuildableType::WallWithWindow:
            return "窗户";
        default:
            return "物体";
    }
}

Vec3 Buildable::slotPosition() const {
    return BuildSystem::slotToWorld(gridX, gridY, gridZ);
}

void Buildable::OnDestroy() {
    // However the element goes (damage, a removal, its parent going), the grid must not keep it.
    if (!bOnGrid) return;
    if (BuildSystem::Singleton) BuildSystem::Singleton->onBuildableDestroyed(this);
    // An element without its component is only debris: take the rest of it away too.
    if (GameObject* o = gameObject(); o && !o->isPendingDestroy()) Destroy(o);
}
