#pragma once
#include <cstdint>
#include <string>

#include "building/CostList.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "kinds/BuildableType.h"
#include "kinds/ItemType.h"
#include "rules/RaftRules.h"

// One raft element on the build grid (and the same component on every element template).
class Buildable : public ComponentT<Buildable> {
public:
    BuildableType type = BuildableType::Bad;
    int health = 100;  // beside the kind, where it fills what would be padding
    // Building cost, pairwise: reqCnts[i] of reqTypes[i]. Set on each template by content.
    CostList<ItemType> reqTypes;
    CostList<int> reqCnts;
    int32_t gridX = 0, gridY = 0, gridZ = 0;
    int32_t rotIndex = 0;

    Buildable() = default;
    // A copy is a new element: it is on no grid until the build system puts it there.
    Buildable(const Buildable& o)
        : ComponentT(o),
          type(o.type),
          health(o.health),
          reqTypes(o.reqTypes),
          reqCnts(o.reqCnts),
          gridX(o.gridX),
          gridY(o.gridY),
          gridZ(o.gridZ),
          rotIndex(o.rotIndex) {}

    // Destroys the element once its health is used up; returns true when it was destroyed. The last
    // floor of the raft cannot be damaged, so the player never ends up with nothing to stand on.
    bool applyDamage(int d);
    // One shark bite.
    bool applySharkDamage() { return applyDamage(1); }
    // Name used in damage messages.
    std::string getStringName() const;

    // World position of the grid slot the element was spawned into.
    Vec3 slotPosition() const;
    // Order of spawning: lower is earlier in the build list. Set by the build system.
    uint64_t buildSeq = 0;
    // Held in the build system's list (false for templates and the preview).
    bool bOnGrid = false;

    void Start() override;
    void OnDestroy() override;

    // Bitten and battered elements darken with the damage they have taken.
    void showDamage();
    static constexpr int kFullHealth = 100;

private:
    Ref<GameObject> damageShade_;
};

// Kind groups used by the placement rules.
using rules::isGroundKind;
using rules::isSeeThroughForFloor;
using rules::isWallLike;
