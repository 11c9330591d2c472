/*
 * Keeps the player's health, food and drink bars and decides when and why the player dies. Once
 * the map is ready, Update drains food and drink by elapsed time, lets an empty one eat into
 * health, and opens the death window when health reaches zero. Eating and shark bites change the
 * same bars from outside that step. Update also writes the death text that Die later shows, so Die
 * relies on Update having seen the zero health first.
 */
#include "player/PlayerLifeFunctionsSystem.h"

#include "core/ports/GameScreens.h"
#include "core/ports/MapState.h"
#include "core/ports/Notices.h"
#include "engine/Engine.h"
#include "engine/Tr.h"
#include "player/PlayerSystem.h"
#include "score/PurseAndDate.h"
#include "score/ScoreSystem.h"
#include "sound/SoundSystem.h"

float PlayerLifeFunctionsSystem::test_scale = 1.f;
// With a difficulty factor and time scale of 1, a full bar of 100 lasts 1000 seconds at this rate.
float PlayerLifeFunctionsSystem::food_per_second = 1.f * 0.1f;
float PlayerLifeFunctionsSystem::water_per_second = 1.f * (1.f / 15.f);
float PlayerLifeFunctionsSystem::damage_when_hungry = 1.f * 0.75f;
// Thirst drains four times as fast as hunger: from 100 health about 33 seconds against 133. With
// both bars empty the two rates add up to 3.75 per second.
float PlayerLifeFunctionsSystem::damage_when_thirsty = 1.f * 3.f;

namespace {
// Repeats the initial values above, so a changed default has to be edited in both places.
const StaticReset kRegistered([] {
    PlayerLifeFunctionsSystem::test_scale = 1.f;
    PlayerLifeFunctionsSystem::food_per_second = 0.1f;
    PlayerLifeFunctionsSystem::water_per_second = 1.f / 15.f;
    PlayerLifeFunctionsSystem::damage_when_hungry = 0.75f;
    PlayerLifeFunctionsSystem::damage_when_thirsty = 3.f;
});
}  // namespace

std::string_view deathReasonName(DeathReason r) {
    switch (r) {
        case DeathReason::Bad:
            return "Bad";
        case DeathReason::Shark:
            return "Shark";
        case DeathReason::Thirst:
            return "Thirst";
        case DeathReason::Hunger:
            return "Hunger";
    }
    // Reached only by a number cast to the enum that matches none of its names.
    return "";
}

PlayerLifeFunctionsSystem::~PlayerLifeFunctionsSystem() = default;

void PlayerLifeFunctionsSystem::Init() {
    (void)kRegistered;
    Singleton = this;
    IsLoaded = true;
}

// With a factor of 2, 30 units add 15. Negative amounts are divided as well, and Update's drains
// come through here.
void PlayerLifeFunctionsSystem::addHealth(float units) {
    health.add(units / Main::GetDifficulityInterpreted());
}
void PlayerLifeFunctionsSystem::addFood(float units) {
    food.add(units / Main::GetDifficulityInterpreted());
}
void PlayerLifeFunctionsSystem::addDrink(float units) {
    drink.add(units / Main::GetDifficulityInterpreted());
}

void PlayerLifeFunctionsSystem::onItemEaten(ItemType t) {
    // Health first, then food or drink.
    switch (t) {
        case ItemType::DrinkableWaterMug:
            addHealth(5);
            addDrink(40);
            break;
        case ItemType::CodFish:
        case ItemType::TenchFish:
        case ItemType::Potato:
            addHealth(5);
            addFood(15);
            break;
        case ItemType::CookedCodFish:
        case ItemType::CookedTenchFish:
            addHealth(30);
            addFood(40);
            break;
        case ItemType::CookedPotato:
            addHealth(15);
            addFood(25);
            break;
        default:
            break;
    }
}

void PlayerLifeFunctionsSystem::onSharkDamage() {
    ports::notices().damageFlash();
    // Bites are not divided like gains: harder games bite harder.
    health.add(-20.f * Main::GetDifficulityInterpreted());
    // Set only when the bite leaves health at zero, so a survived bite does not claim a later
    // death by hunger.
    if (health.cur == 0.f) deathReason = DeathReason::Shark;
    if (SoundSystem::Singleton) SoundSystem::Singleton->OnHurtFromShark();
}

void PlayerLifeFunctionsSystem::onMapCreated() {
    // Written straight to the bars, so a new map starts at 100 whatever the difficulty.
    health.cur = 100.f;
    food.cur = 100.f;
    drink.cur = 100.f;
}

void PlayerLifeFunctionsSystem::Update() {
    if (!ports::mapReady()) return;
    const float dt = gameTime().deltaTime;
    const float s = Main::FixedTimeScale;

    addFood(-dt * s * food_per_second);
    addDrink(-dt * s * water_per_second);

    if (food.cur != 0.f) {
        // Rearms the notice: it shows once each time the bar runs empty, not on every frame.
        wasHungry = false;
    } else {
        addHealth(-damage_when_hungry * dt * s);
        if (!wasHungry) {
            ports::notices().showNotification(tr("你很饿。你应该吃点东西！"));
            wasHungry = true;
        }
    }
    if (drink.cur != 0.f) {
        wasThirsty = false;
    } else {
        addHealth(-damage_when_thirsty * dt * s);
        if (!wasThirsty) {
            ports::notices().showNotification(tr("你很渴。你应该喝点东西！"));
            wasThirsty = true;
        }
    }

    // The exact comparison relies on the bar stopping at 0 instead of going below it.
    if (health.cur == 0.f) {
        // The step repeats every frame while the game stands still; the window opens and the
        // achievement is reported once per death, not sixty times a second.
        const bool firstFrame = !ports::screens().isDeathWindowShown();
        // The first match wins: a fatal bite outranks empty bars, and with food and drink both
        // empty the text names starvation.
        if (deathReason == DeathReason::Shark) {
            lastDeadReason = tr("你被鲨鱼咬死了！");
            if (firstFrame) ScoreSystem::ReportFinishedAchievment(GameAchievment::GetKilledByShark);
        } else if (food.cur == 0.f) {
            lastDeadReason = tr("你饿死了！");
        } else if (drink.cur == 0.f) {
            lastDeadReason = tr("你渴死了！");
        } else {
            lastDeadReason = tr("你死于疾病！");
        }
        // The revive window pauses the game until one of its answers brings the health back.
        if (firstFrame) ports::screens().showDeathWindow();
    }
}

void PlayerLifeFunctionsSystem::Die() {
    // TRANSLATORS: {reason} is one of the ways to die ("You starved!").
    ports::notices().showNotification(tr("{reason}你丢失了所有物品！", {{"reason", lastDeadReason}}));
    if (PlayerSystem* ps = PlayerSystem::Singleton) {
        ps->hideAllStuff();
        ps->setActiveItem(ItemType::None, false);
    }
    ports::mapKeeper().restorePlayerAfterDeath();
    // Cleared last, or the next death would still be put down to the shark.
    deathReason = DeathReason::Bad;
}
