/*
 * Carries requests from the rest of the game to the screens, through one object handed to the
 * screens port by install. Each call looks up the screen it needs at that moment, so screens may
 * come and go between calls. When the screen is missing, queries answer with false, an empty list,
 * null or a scale of 1, and commands do nothing. Button presses also reach a game screen that
 * exists but has not started, while the other requests to it wait for its Singleton.
 */
#include "screens/UIGameScreens.h"

#include "screens/UIGamePlayMain.h"
#include "screens/UIInventory.h"
#include "screens/UINewItemQueue.h"

namespace {
// Has static storage, so the pointer given to the port stays valid for as long as the game runs.
UIGameScreens gScreens;

// Key presses reach the screen from its creation on, before it has started.
UIGamePlayMain* gameScreen() {
    return UIGamePlayMain::Singleton ? UIGamePlayMain::Singleton : UIGamePlayMain::Instance;
}
}  // namespace

void UIGameScreens::install() {
    ports::installScreens(&gScreens);
}

// True from the screen's creation on. The calls below that go through Singleton can still do
// nothing at that point.
bool UIGameScreens::hasGameScreen() const {
    return gameScreen() != nullptr;
}

bool UIGameScreens::hasQuickBar() const {
    return UIInventory::Singleton != nullptr;
}

// A missing box is reported as None, so each later entry keeps its slot position. An empty list
// can mean there is no inventory screen; hasQuickBar tells the difference.
std::vector<ItemType> UIGameScreens::quickBar() const {
    std::vector<ItemType> out;
    if (UIInventory* ui = UIInventory::Singleton)
        for (auto&& box : ui->GetQuickInvSlots())
            out.push_back(box ? box->HoldingItemType : ItemType::None);
    return out;
}

void UIGameScreens::setQuickBar(const std::vector<ItemType>& kinds) {
    UIInventory* ui = UIInventory::Singleton;
    if (!ui) return;
    size_t i = 0;
    for (auto&& box : ui->GetQuickInvSlots()) {
        if (!box) continue;
        // A list shorter than the bar clears the remaining boxes: two kinds for five boxes leave
        // the last three at None. Extra kinds are ignored.
        box->HoldingItemType = i < kinds.size() ? kinds[i] : ItemType::None;
        ++i;
    }
    // A second pass, so every box already holds its new kind when the first one refreshes.
    for (auto&& box : ui->GetQuickInvSlots())
        if (box) box->UpdateData();
}

void UIGameScreens::resetQuickBar() {
    if (UIInventory* ui = UIInventory::Singleton) ui->API_ResetUIQuickInventory();
}

void UIGameScreens::openChestWindow(IChestStore* store) {
    if (UIInventory* ui = UIInventory::Singleton) ui->OpenMovingItemsWindowEx(store);
}

void UIGameScreens::refreshChestWindow() {
    if (UIInventory* ui = UIInventory::Singleton) {
        ui->MovingItems_FetchAndRenderRight();
        ui->MovingItems_FetchAndRenderLeft();
    }
}

void UIGameScreens::announceNewItem(ItemType t, int count) {
    if (UINewItemQueue::Singleton) UINewItemQueue::Singleton->OnNewItem(t, count);
}

// The reward is granted within this call. A report that arrives before the game screen has started
// is dropped, not kept for later.
void UIGameScreens::grantAdvertReward(RewardAdType t) {
    if (UIGamePlayMain::Singleton) UIGamePlayMain::Singleton->RaftShowRewardAd(t);
}

bool UIGameScreens::isDeathWindowShown() const {
    return UIGamePlayMain::Singleton && UIGamePlayMain::Singleton->RevokeDeathWindow.active;
}

void UIGameScreens::showDeathWindow() {
    if (UIGamePlayMain* ui = UIGamePlayMain::Singleton) ui->OnPreKilled();
}

void UIGameScreens::showSleepingWindow() {
    if (UIGamePlayMain* ui = UIGamePlayMain::Singleton) ui->ShowSleepingWindow();
}

void UIGameScreens::showMapList() {
    if (UIGamePlayMain* ui = UIGamePlayMain::Singleton) {
        ui->MapLoadingScreen.active = false;
        ui->ShowWindow(UIGamePlayMain::WindowType::GameList);
        ui->ShowLocalMaps();
    }
}

// Gives null when no game screen has started, so callers must check the result.
DeviceLabel* UIGameScreens::createDeviceLabel(bool hintOnly) {
    UIGamePlayMain* ui = UIGamePlayMain::Singleton;
    if (!ui) return nullptr;
    return hintOnly ? ui->createHint3D() : ui->createButton3D();
}

float UIGameScreens::labelScreenScale() const {
    return UIGamePlayMain::Singleton ? UIGamePlayMain::Singleton->GetCanvasScalerScreenScale() : 1.f;
}

// The result tells whether a game screen was there to take the press, not whether anything
// happened: releasing Menu returns true and does nothing. Use, Rotate and Jump need both the press
// and the release, because their handlers come in down and up pairs.
bool UIGameScreens::pressButton(ScreenButton b, bool down) {
    UIGamePlayMain* ui = gameScreen();
    if (!ui) return false;
    switch (b) {
        case ScreenButton::Use:
            down ? ui->Clicked_UseItemDown() : ui->Clicked_UseItemUp();
            break;
        case ScreenButton::Rotate:
            down ? ui->Clicked_RotateItemDown() : ui->Clicked_RotateItemUp();
            break;
        case ScreenButton::PrevElement:
            if (down) ui->Clicked_SetBuildingElementPrev();
            break;
        case ScreenButton::NextElement:
            if (down) ui->Clicked_SetBuildingElement();
            break;
        case ScreenButton::Jump:
            down ? ui->OnJumpBtnDown() : ui->OnJumpBtnUp();
            break;
        case ScreenButton::Inventory:
            // Acts on the press alone. Toggling on the release as well would undo the change as
            // soon as the key came up.
            if (down) toggleItemWindow(*ui, ItemWindowKey::Inventory);
            break;
        case ScreenButton::Crafting:
            if (down) toggleItemWindow(*ui, ItemWindowKey::Crafting);
            break;
        case ScreenButton::ItemShop:
            if (down) toggleItemWindow(*ui, ItemWindowKey::ItemShop);
            break;
        case ScreenButton::Menu:
            if (down) ui->OnEscape();
            break;
    }
    return true;
}
