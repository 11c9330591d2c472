#pragma once
#include <vector>

#include "core/ISystem.h"
#include "core/SceneSingleton.h"
#include "items/CraftableDef.h"

// The twenty recipes, whether one can be paid now, and crafting with its messages.
class CraftSystem : public ComponentT<CraftSystem, ISystem>, public SceneSingleton<CraftSystem> {
public:
    std::vector<CraftableDef> defs;

    ~CraftSystem() override;
    void Init() override;

    const CraftableDef* findDefForItem(ItemType t) const;
    bool canCraft(ItemType t) const;
    bool craft_item(ItemType t);

    // The fixed recipe table, in crafting-window order; prices are derived from it too.
    static const std::vector<CraftableDef>& standardDefs();
    static const CraftableDef* findStandardDef(ItemType t);
};
