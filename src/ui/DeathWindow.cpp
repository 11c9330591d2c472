/*
 * Stops game time when the player is about to die and offers two ways on. Accepting only requests
 * an advert, so this class keeps the game frozen until Revoke is called; refusing ends in Die.
 * Both exits undo the same three changes made by OnPreKilled: the time scale, the death panel and
 * the HUD.
 */
#include "ui/DeathWindow.h"

#include <string>

#include "core/AdvertBridge.h"
#include "engine/Engine.h"
#include "persistence/MapSystem.h"
#include "player/PlayerLifeFunctionsSystem.h"
#include "ui/UIGamePlayMain.h"
#include "ui/UIInventory.h"

void DeathWindow::OnPreKilled() {
    RevokeDeathWindow.active = true;
    if (UIInventory::Singleton) UIInventory::Singleton->HideAllWindows();
    screen_->hud.Hud.active = false;
    // Everything stops until one of the two answers.
    engine().time.timeScale = 0.f;
    const PlayerLifeFunctionsSystem* life = PlayerLifeFunctionsSystem::Singleton;
    RevokeWindowDeathReason.text =
        UIGamePlayMain::ToUpperText(life ? life->GetFormatedDeathReason() : std::string());
    screen_->ShowNotification("你已经死了，\n你可以通过观看短视频撤销你的死亡，\n否则你将失去整个库存！");
}

void DeathWindow::OnRevokeDeath_Response_Yes() {
    // The revival comes only with the host's report that the advert was watched (Revoke).
    ADSS::Get()->ShowAD_RevokeDeath();
}

void DeathWindow::Revoke() {
    engine().time.timeScale = 1.f;
    RevokeDeathWindow.active = false;
    screen_->hud.Hud.active = true;
    if (MapSystem::Singleton) MapSystem::Singleton->restorePlayerNiceAfterDeath();
}

void DeathWindow::OnRevokeDeath_Response_No() {
    // The pause is lifted before Die, so the death itself is handled at normal time scale.
    engine().time.timeScale = 1.f;
    RevokeDeathWindow.active = false;
    screen_->hud.Hud.active = true;
    if (PlayerLifeFunctionsSystem::Singleton) PlayerLifeFunctionsSystem::Singleton->Die();
}
