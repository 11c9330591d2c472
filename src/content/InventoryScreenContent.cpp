#include "content/InventoryScreenContent.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "player/KeyboardController.h"
#include "screens/UIInventory.h"
#include "screens/UINewItemQueue.h"

namespace {
// Six quick-bar slots fit under a thumb on a phone and match the number keys 1-6.
constexpr int kQuickBarSlots = 6;
// Twelve slots a page: a 4 x 3 grid that stays readable at the smallest interface scale.
constexpr int kItemsPerPage = 12;
// Five rows: enough for a box's loot (up to six kinds) to show almost all at once.
constexpr int kNewItemRows = 5;
}  // namespace

UIInventory* buildInventoryScreens(Engine& engine) {
    Scene& s = engine.scene;
    GameObject* canvas = s.find("Canvas");
    GameObject* screen = s.createObject("UIInventory", canvas ? &canvas->transform() : nullptr);
    UIInventory* ui = screen->addComponent<UIInventory>();
    ui->quickInvSlotsNum = kQuickBarSlots;
    ui->itemsPerPage = kItemsPerPage;

    GameObject* column = s.createObject("NewItemQueue", canvas ? &canvas->transform() : nullptr);
    UINewItemQueue* q = column->addComponent<UINewItemQueue>();
    q->slotCount = kNewItemRows;
    return ui;
}

void setupInventoryScreens(Engine& /*engine*/, UIInventory* screen) {
    if (!screen || !KeyboardController::Singleton) return;
    Ref<UIInventory> ref(screen);
    KeyboardController::Singleton->quickBarItem = [ref](int n) -> std::optional<ItemType> {
        const UIInventory* ui = ref.get();
        ItemType t = ItemType::None;
        if (!ui || !ui->quickBarItem(n, t)) return std::nullopt;
        return t;
    };
}
