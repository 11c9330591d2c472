#pragma once
#include "core/ports/GameScreens.h"

// The screens' side of the game-screens port: forwards to whichever screen controllers are in
// the scene (the game screen, the inventory, the new-item queue), each as it is there.
class UIGameScreens : public IGameScreens {
public:
    // The one object every screen controller installs when it wakes.
    static void install();

    bool hasGameScreen() const override;
    bool hasQuickBar() const override;
    std::vector<ItemType> quickBar() const override;
    void setQuickBar(const std::vector<ItemType>& kinds) override;
    void resetQuickBar() override;
    void openChestWindow(IChestStore* store) override;
    void refreshChestWindow() override;
    void announceNewItem(ItemType t, int count) override;
    void grantAdvertReward(RewardAdType t) override;
    bool isDeathWindowShown() const override;
    void showDeathWindow() override;
    void showSleepingWindow() override;
    void showMapList() override;
    DeviceLabel* createDeviceLabel(bool hintOnly) override;
    float labelScreenScale() const override;
    bool pressButton(ScreenButton b, bool down) override;
};
