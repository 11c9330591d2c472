#include "items/ItemLinks.h"

#include "core/CoreGameplay.h"
#include "core/CreateMonoGO.h"
#include "core/ports/GameScreens.h"
#include "core/ports/Notices.h"
#include "core/ports/PlayerHand.h"
#include "core/ports/Raft.h"
#include "items/InventorySystem.h"
#include "score/PurseAndDate.h"
#include "score/ScoreSystem.h"
#include "sound/SoundSystem.h"

namespace itemlinks {

void showNotification(const std::string& text) {
    ports::notices().showNotification(text);
}

void setInventoryText(const std::string& text) {
    ports::notices().setInventoryText(text);
}

void slotRegistered() {
    // Listeners run inside this call and may change the inventory before it returns, which
    // registerSlot allows for.
    if (CoreGameplay::Singleton) CoreGameplay::Singleton->SendToAll_OnSlotRegistered();
}

void giveGold(int amount) {
    Main::GiveGold(amount);
}

void reportAchievement(Achievement a) {
    // Every enumerator has a case below, so this starting value remains just for a value outside
    // the enumeration.
    GameAchievment g = GameAchievment::MAX_ACHIEVMENT;
    switch (a) {
        case Achievement::GetYourFirstPlank:
            g = GameAchievment::GetYourFirstPlank;
            break;
        case Achievement::Get100Planks:
            g = GameAchievment::Get100Planks;
            break;
        case Achievement::Get5ItemsInInv:
            g = GameAchievment::Get5ItemsInInv;
            break;
        case Achievement::Get20ItemsInInv:
            g = GameAchievment::Get20ItemsInInv;
            break;
        case Achievement::CraftYourFirstItem:
            g = GameAchievment::CraftYourFirstItem;
            break;
    }
    ScoreSystem::ReportFinishedAchievment(g);
}

float fixedTimeScale() {
    // Item::Update treats 0 as paused, and ItemSystem::Update multiplies the frame time by it.
    return Main::FixedTimeScale;
}

float difficultyFactor() {
    return Main::GetDifficulityInterpreted();
}

void recolourBuildPreview() {
    ports::raft().recolourBuildPreview();
}

RaftBounds raftBounds() {
    return ports::raft().bounds();
}

void checkActiveItem(const InventorySystem& /*inv*/) {
    // The hand lets go of a kind that ran out.
    ports::playerHand().dropItemIfGone();
}

void announceNewItem(ItemType t, int count) {
    ports::screens().announceNewItem(t, count);
}

void playPickupSound() {
    if (SoundSystem::Singleton) SoundSystem::Singleton->OnItemPickup();
}

std::string messageName(ItemType t) {
    return CreateMonoGO::TOCH(t);
}

std::string countedName(ItemType t, long long n) {
    return kindnames::countedItemName(t, n);
}

}  // namespace itemlinks
