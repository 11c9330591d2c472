/*
 * Maps an item kind to the identifier of its icon and keeps the scene's current icon set reachable
 * through Singleton. Awake publishes the instance and OnDestroy withdraws it. The lookup returns a
 * reference to a field of this component, so callers must copy the string if they need it beyond
 * the component's life.
 */
#include "items/IconData.h"

#include "engine/Engine.h"

void IconData::Awake() {
    Singleton = this;
}

void IconData::OnDestroy() {
    // A newer instance may have taken over Singleton already; clearing it then would hide the live
    // one.
    if (Singleton == this) Singleton = nullptr;
}

const std::string& IconData::iconFor(ItemType t) const {
    switch (t) {
        case ItemType::None:
            return hand;
        case ItemType::Plank:
            return plank;
        case ItemType::Barrel:
            return barrel;
        case ItemType::Scrap:
            return scrap;
        case ItemType::Leaves:
            return leaves;
        case ItemType::Hammer:
            return hammer;
        case ItemType::Hook:
            return hook;
        case ItemType::Rope:
            return rope;
        // Filled and empty mugs share one picture, as raw and cooked food do below.
        case ItemType::EmptyMug:
        case ItemType::SaltWaterMug:
        case ItemType::DrinkableWaterMug:
            return mug;
        case ItemType::FishingRod:
            return fishing_rod;
        case ItemType::Spear:
            return spear;
        case ItemType::WaterPurifier:
            return water_purifier;
        case ItemType::Cooker:
            return cooker;
        case ItemType::Axe:
            return axe;
        case ItemType::CodFish:
        case ItemType::CookedCodFish:
        case ItemType::TenchFish:
        case ItemType::CookedTenchFish:
            return fish;
        case ItemType::Potato:
        case ItemType::CookedPotato:
            return potato;
        case ItemType::SeedPot:
            return seed_pot;
        case ItemType::Seeds:
            return seeds;
        case ItemType::Crowbar:
            return crowbar;
        case ItemType::Nails:
            return nails;
        case ItemType::Torch:
        case ItemType::StandingTorch:
            return torch;
        case ItemType::Table:
            return table;
        case ItemType::Bench:
            return bench;
        case ItemType::Chair:
            return chair;
        case ItemType::Chest:
            return chest;
        case ItemType::Bed:
            return bed;
        // PalmBox and FloatingWoodenBox end up here, for example.
        default:
            return defaultico;
    }
}
