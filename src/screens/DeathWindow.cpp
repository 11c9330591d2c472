#include "screens/DeathWindow.h"

#include <string>

#include "core/AdvertBridge.h"
#include "engine/Engine.h"
#include "persistence/MapSystem.h"
#include "player/PlayerLifeFunctionsSystem.h"
#include "screens/UIGamePlayMain.h"
#include "screens/UIInventory.h"

void DeathWindow::OnPreKilled() {
    RevokeDeathWindow.active = true;
    if (UIInventory::Singleton) UIInventory::Singleton->HideAllWindows();
    screen_->hud.Hud.active = false;
    // Everything stops until one of the two answers.
    engine().time.timeScale = 0.f;
    const PlayerLifeFunctionsSystem* life = PlayerLifeFunctionsSystem::Singleton;
    RevokeWindowDeathReason.text =
        UIGamePlayMain::ToUpperText(life ? life->GetFormatedDeathReason() : std::string());
    screen_->ShowNotification(tr(kDeathNotice));
}

void DeathWindow::endDeathNotice() {
    // Its timer counts game time, which stood still: without this it would outlive the death.
    if (screen_->NotificationText.text == tr(kDeathNotice)) screen_->HideNotification();
}

void DeathWindow::OnRevokeDeath_Response_Yes() {
    // The revival comes only with the host's report that the advert was watched (Revoke).
    ADSS::Get()->ShowAD_RevokeDeath();
}

void DeathWindow::Revoke() {
    engine().time.timeScale = 1.f;
    RevokeDeathWindow.active = false;
    screen_->hud.Hud.active = true;
    endDeathNotice();
    if (MapSystem::Singleton) MapSystem::Singleton->restorePlayerNiceAfterDeath();
}

void DeathWindow::OnRevokeDeath_Response_No() {
    engine().time.timeScale = 1.f;
    RevokeDeathWindow.active = false;
    screen_->hud.Hud.active = true;
    endDeathNotice();
    if (PlayerLifeFunctionsSystem::Singleton) PlayerLifeFunctionsSystem::Singleton->Die();
}
