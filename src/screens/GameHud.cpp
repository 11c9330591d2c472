/*
 * Refreshes the on-screen display from the player, item, building and gold state, one pass per
 * UpdateHud call. The control-scheme panels, the gold counter and the item-rotation button are
 * refreshed even before a game has started; stat bars, breathing sound and tool buttons only
 * after. The gold shown chases the real total through actualGold, and the build panel is driven by
 * changes, with buildWindowShown remembering the last state.
 */
#include "screens/GameHud.h"

#include <cmath>
#include <string>

#include "building/BuildSystem.h"
#include "core/DataSystem.h"
#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/Tr.h"
#include "items/ItemSystem.h"
#include "player/PlayerLifeFunctionsSystem.h"
#include "player/PlayerSystem.h"
#include "screens/OptionsWindow.h"
#include "screens/UIGamePlayMain.h"
#include "screens/UIInventory.h"
#include "sound/SoundSystem.h"

// Moves a fifth of the remaining gap per call: from 0 towards 100 it shows 20, then 36. The snap
// below 0.1 ends the chase, which would otherwise keep creeping; with ceil, a falling counter
// would meanwhile read one too high.
void GameHud::stepGoldCounter() {
    const int g = DataSystem::API_GetGold();
    const float target = static_cast<float>(g);
    if (actualGold != target) {
        actualGold += (target - actualGold) * 0.2f;
        if (std::fabs(target - actualGold) < 0.1f) actualGold = target;
        showGold(static_cast<long long>(std::ceil(actualGold)));
    } else {
        showGold(g);
    }
}

void GameHud::showGold(long long shown) {
    if (shown == labelGold_ && labelLanguage_ == i18n::generation() && !GoldAmountLabel.text.empty()) return;
    labelGold_ = shown;
    labelLanguage_ = i18n::generation();
    GoldAmountLabel.text = trn("{n} 金币", shown);
}

void GameHud::UpdateHud() {
    const int mode = OptionsWindow::GetControllingMode();
    JoystickSystem.active = mode == 1;
    ArrayControlSystem.active = mode == 2;

    stepGoldCounter();

    PlayerSystem* player = PlayerSystem::Singleton;
    ItemEditingRotButton.active = player && player->isPlacingItemOnMap();

    // Whatever must also work in the menus has to stay above this return.
    if (!screen_->menus.gameStared) return;

    if (PlayerLifeFunctionsSystem* life = PlayerLifeFunctionsSystem::Singleton) {
        const float food = life->getFracFood(), health = life->getFracHealth(), drink = life->getFracDrink();
        FillFood.fillAmount = food;
        FillHeart.fillAmount = health;
        FillDrink.fillAmount = drink;
        // The comparison is strict: at the default 0.15, a bar at 0.14 is low and one at exactly
        // 0.15 is not.
        lowFood = food < lowStatFraction;
        lowHealth = health < lowStatFraction;
        lowDrink = drink < lowStatFraction;
        if (!lowFood) AnimatorFood.speed = 0.f;
        if (!lowHealth) AnimatorHealth.speed = 0.f;
        if (!lowDrink) AnimatorDrink.speed = 0.f;
        const bool anyLow = lowFood || lowHealth || lowDrink;
        if (SoundSystem* snd = SoundSystem::Singleton) {
            if (AudioSource* breath = snd->AudioSource_Breath.get()) {
                // One sound serves all three stats, and asking isPlaying first keeps it from being
                // restarted on each pass.
                if (anyLow && !breath->isPlaying())
                    breath->play();
                else if (!anyLow && breath->isPlaying())
                    breath->stop();
            }
        }
    }

    const bool hammer = player && player->getActiveItem() == ItemType::Hammer;
    NextItemBtn.active = hammer;
    BtnBackBuildable.active = hammer;
    NextRotBtn.active = hammer;

    // The build-requirements panel of the inventory screens follows the active element.
    BuildSystem* build = BuildSystem::Singleton;
    // Only gaining or losing the element acts on the panel; a switch straight from one element to
    // another does nothing here.
    const bool hasElement = build && build->getActiveBuildable() != nullptr;
    if (!hasElement) {
        if (buildWindowShown) {
            buildWindowShown = false;
            if (UIInventory::Singleton) UIInventory::Singleton->HideBuildableWindow();
        }
    } else if (!buildWindowShown) {
        buildWindowShown = true;
        if (UIInventory::Singleton) {
            UIInventory::Singleton->ShowBuildableWindow();
            UIInventory::Singleton->ReRenderBuildableWindow();
        }
    }

    UseBtn.active = player && player->hasActiveItem() && ItemSystem::isItemUseable(player->getActiveItem());
}
