#pragma once
#include <string>

#include "core/ports/Raft.h"
#include "kinds/ItemType.h"

class InventorySystem;

// The few calls the item code makes into the director, the game screens, the purse, the
// achievements and the build system, each guarded for a scene where that neighbour is missing.
namespace itemlinks {
void showNotification(const std::string& text);
void setInventoryText(const std::string& text);
void slotRegistered();
void giveGold(int amount);
// Achievements by member name of the achievement list ("GetYourFirstPlank").
enum class Achievement {
    GetYourFirstPlank,
    Get100Planks,
    Get5ItemsInInv,
    Get20ItemsInInv,
    CraftYourFirstItem
};
void reportAchievement(Achievement a);
float fixedTimeScale();
float difficultyFactor();
void recolourBuildPreview();
using ::RaftBounds;
// The raft's bounds and number of elements; all 0 without a build system.
RaftBounds raftBounds();
// The hand lets go of an item kind that ran out.
void checkActiveItem(const InventorySystem& inv);
// A row in the new-item queue.
void announceNewItem(ItemType t, int count);
void playPickupSound();
// Message name of a kind, as used inside messages.
std::string messageName(ItemType t);
// The same after a count of n ("3 planks").
std::string countedName(ItemType t, long long n);
}  // namespace itemlinks
