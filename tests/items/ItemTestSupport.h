/*
 * Gives the item tests their shared pieces: the exact texts the player sees, a counter of slot
 * events, and helpers that read the shown notification and put an item in the sea. The counter
 * works as one more UI controller of CoreGameplay, so it hears events only from its installation
 * on.
 */
#pragma once
#include <string>

#include "core/CoreGameplay.h"
#include "core/IUIController.h"
#include "engine/Engine.h"
#include "items/Item.h"
#include "screens/UIGamePlayMain.h"

// Player texts, as the game shows them.
inline const char* const kNeedPlanksAndRopes = "你需要 3 木板, 2 绳索。";
inline const char* const kTableFails = "合成失败：桌子。\n 你需要 3 钉子。";
inline const char* const kPlankNotCraftable = "物品类型：木板不可制作。";
inline const char* const kRodFailsWithOnePlank = "合成失败：钓竿。\n 你需要 2 绳索, 1 木板, 1 废料。";
inline const char* const kRopeCrafted = "成功制作 绳索\n您可以在您的库存中找到它。";
inline const char* const kNeedThreeNails = "你需要 3 钉子。";

// Counts the director's slot-registered events.
class SlotEventCounter : public ComponentT<SlotEventCounter, IUIController> {
public:
    int slotRegistered = 0;
    void OnSlotRegistered() override { ++slotRegistered; }

    static SlotEventCounter* install(Engine& e) {
        auto* c = e.scene.createObject("SlotEventCounter")->addComponent<SlotEventCounter>();
        // CoreGameplay::Singleton has to exist by now, as it isn't checked. Being in this list is
        // what makes the events reach the counter.
        CoreGameplay::Singleton->UIControllers.emplace_back(c);
        return c;
    }
};

inline std::string shownNotification() {
    // Without a game screen the result is an empty string, so a comparison fails instead of
    // crashing.
    return UIGamePlayMain::Singleton ? UIGamePlayMain::Singleton->NotificationText.text : std::string();
}

// A floating item copied from one of the game's templates ("FloatingPlank", "FloatingBarrel", ...).
inline Item* spawnFloating(Engine& e, const char* templateName, const Vec3& pos) {
    GameObject* tmpl = e.templates.find(templateName, true);
    if (!tmpl) return nullptr;
    // The pitch of -90 degrees matches that of the items the spawner makes.
    return Instantiate(*tmpl, pos, math::euler(-90.f, 0.f, 0.f))->getComponent<Item>();
}
