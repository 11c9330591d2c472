#pragma once
#include <string>

#include "core/SceneSingleton.h"
#include "engine/Component.h"
#include "kinds/ItemType.h"

// The item icons, one field per picture. Each field holds the identifier of an icon the view
// resolves to a picture (content fills them; by default a field names itself).
class IconData : public ComponentT<IconData>, public SceneSingleton<IconData> {
public:
    std::string defaultico = "defaultico";
    std::string axe = "axe";
    std::string free_slot = "free_slot";
    std::string barrel = "barrel";
    std::string cooker = "cooker";
    std::string fish = "fish";
    std::string fishing_rod = "fishing_rod";
    std::string hammer = "hammer";
    std::string hand = "hand";
    std::string hook = "hook";
    std::string leaves = "leaves";
    std::string mug = "mug";
    std::string plank = "plank";
    std::string potato = "potato";
    std::string rope = "rope";
    std::string scrap = "scrap";
    std::string seed_pot = "seed_pot";
    std::string spear = "spear";
    std::string water_purifier = "water_purifier";
    std::string seeds = "seeds";
    std::string torch = "torch";
    std::string crowbar = "crowbar";
    std::string bench = "bench";
    std::string table = "table";
    std::string nails = "nails";
    std::string chair = "chair";
    std::string chest = "chest";
    std::string bed = "bed";

    // The icon shown for a kind: `hand` for None, `defaultico` for kinds without a picture of their
    // own and for anything above Bed.
    const std::string& iconFor(ItemType t) const;

    void Awake() override;
    void OnDestroy() override;
};
