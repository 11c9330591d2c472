#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "core/ISystem.h"
#include "core/SceneSingleton.h"
#include "kinds/ItemType.h"
#include "player/LifeBar.h"

enum class DeathReason : int32_t { Bad = 0, Shark = 1, Thirst = 2, Hunger = 3 };
std::string_view deathReasonName(DeathReason r);

// Health, food and drink: their decay, eating, shark bites and the death step.
class PlayerLifeFunctionsSystem : public ComponentT<PlayerLifeFunctionsSystem, ISystem>,
                                  public SceneSingleton<PlayerLifeFunctionsSystem> {
public:
    // Per-second rates; test_scale speeds all four up together.
    static float test_scale;
    static float food_per_second;
    static float water_per_second;
    static float damage_when_hungry;
    static float damage_when_thirsty;

    LifeBar health, food, drink;
    bool wasHungry = false;
    bool wasThirsty = false;
    DeathReason deathReason = DeathReason::Bad;
    std::string lastDeadReason;

    ~PlayerLifeFunctionsSystem() override;
    void Init() override;
    void Update() override;

    float getFracHealth() const { return health.getFrac(); }
    float getFracFood() const { return food.getFrac(); }
    float getFracDrink() const { return drink.getFrac(); }

    // Gains are divided by the difficulty factor.
    void addHealth(float units);
    void addFood(float units);
    void addDrink(float units);
    void onItemEaten(ItemType t);
    void onSharkDamage();
    void setHealth(float v) { health.cur = v; }
    void setFoodIfLower(float v) { food.setIfLower(v); }
    void setDrinkIfLower(float v) { drink.setIfLower(v); }
    void onMapCreated();
    std::string GetFormatedDeathReason() const { return lastDeadReason; }
    // The death made final (the revival was declined).
    void Die();

    // True while health is used up and the revival is being offered.
    bool isDying() const { return health.cur == 0.f; }
};
