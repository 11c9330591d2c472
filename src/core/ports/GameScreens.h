#pragma once
#include <cstdint>
#include <vector>

#include "kinds/ItemType.h"

class IChestStore;
class DeviceLabel;

// Kinds of reward an advert can earn.
enum class RewardAdType : int32_t { None = 0, DailyReward = 1, FreeGold = 2, Sleep = 3, RevokeDeath = 4 };

// The buttons a key or a pad can press on the game screen: the on-screen ones, the item windows'
// keys and Esc (the window in front closes, else the game menu toggles).
enum class ScreenButton { Use, Rotate, PrevElement, NextElement, Jump, Inventory, Crafting, ItemShop, Menu };

// Everything else gameplay asks of the screens: the windows it opens, the quick bar it saves, the
// 3D labels it puts over devices. Without screens nothing opens and the quick bar is absent.
class IGameScreens {
public:
    virtual ~IGameScreens() = default;

    // The game screen and the quick bar are there (a save waits for both).
    virtual bool hasGameScreen() const { return false; }
    virtual bool hasQuickBar() const { return false; }
    // The quick bar's kinds in slot order; only meaningful while hasQuickBar().
    virtual std::vector<ItemType> quickBar() const { return {}; }
    virtual void setQuickBar(const std::vector<ItemType>& /*kinds*/) {}
    virtual void resetQuickBar() {}

    // The chest window shows the store; refresh redraws both sides after a change.
    virtual void openChestWindow(IChestStore* /*store*/) {}
    virtual void refreshChestWindow() {}
    // A new item joins the queue of "new item" pop-ups.
    virtual void announceNewItem(ItemType /*t*/, int /*count*/) {}

    virtual void grantAdvertReward(RewardAdType /*t*/) {}
    virtual bool isDeathWindowShown() const { return false; }
    // The player died: the revival window asks, the game stands still meanwhile.
    virtual void showDeathWindow() {}
    virtual void showSleepingWindow() {}
    // The map to load is missing: the loading screen goes and the map list comes.
    virtual void showMapList() {}

    // A copy of the 3D label (or hint) template, nullptr without screens.
    virtual DeviceLabel* createDeviceLabel(bool /*hintOnly*/) { return nullptr; }
    // How much larger than the reference resolution the labels draw.
    virtual float labelScreenScale() const { return 1.f; }

    // A key or pad pressed or released a screen button; returns false when no screen took it.
    virtual bool pressButton(ScreenButton /*b*/, bool /*down*/) { return false; }
};

namespace ports {
IGameScreens& screens();
void installScreens(IGameScreens* s);
void uninstallScreens(IGameScreens* s);
}  // namespace ports
