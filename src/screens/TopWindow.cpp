/*
 * Decides which window is in front and acts on it for Esc and the item keys. topWindowOf reads the
 * screens' own flags from front to back and returns the first match, so no second record of open
 * windows has to be kept in step. closeTopWindow and toggleItemWindow ask it afresh on each call:
 * the first closes that window through its screen, the second learns whether the key may act. A
 * new window needs a name, a test at its place in the order and a case for Esc.
 */
#include "screens/TopWindow.h"

#include "screens/UIGamePlayMain.h"
#include "screens/UIInventory.h"

std::string_view topWindowName(TopWindow t) {
    switch (t) {
        case TopWindow::None:
            return "None";
        case TopWindow::Loading:
            return "Loading";
        case TopWindow::MultiplayerWaiting:
            return "MultiplayerWaiting";
        case TopWindow::Password:
            return "Password";
        case TopWindow::Connection:
            return "Connection";
        case TopWindow::ChangeName:
            return "ChangeName";
        case TopWindow::CreateRoom:
            return "CreateRoom";
        case TopWindow::RoomList:
            return "RoomList";
        case TopWindow::AdvertWait:
            return "AdvertWait";
        case TopWindow::RevokeDeath:
            return "RevokeDeath";
        case TopWindow::Sleeping:
            return "Sleeping";
        case TopWindow::DailyReward:
            return "DailyReward";
        case TopWindow::GoldShop:
            return "GoldShop";
        case TopWindow::ImagePreview:
            return "ImagePreview";
        case TopWindow::Credits:
            return "Credits";
        case TopWindow::ControlsWaiting:
            return "ControlsWaiting";
        case TopWindow::Controls:
            return "Controls";
        case TopWindow::HelpTopics:
            return "HelpTopics";
        case TopWindow::Options:
            return "Options";
        case TopWindow::MapList:
            return "MapList";
        case TopWindow::NewGame:
            return "NewGame";
        case TopWindow::BackButton:
            return "BackButton";
        case TopWindow::Inventory:
            return "Inventory";
        case TopWindow::Crafting:
            return "Crafting";
        case TopWindow::ItemShop:
            return "ItemShop";
        case TopWindow::Chest:
            return "Chest";
        case TopWindow::GameMenu:
            return "GameMenu";
        case TopWindow::MainMenu:
            return "MainMenu";
    }
    // Reached just for a value outside the enumerators. Without a default above, compilers can
    // warn when a new enumerator has no name.
    return "";
}

// The order of these tests is the rule, not the order of the enumerators. With the password window
// open over the room list both flags are set, and the earlier test makes Password the answer;
// swapping the two would let Esc close the list behind it.
TopWindow topWindowOf(const UIGamePlayMain& ui) {
    const MainMenuScreen& m = ui.menus;
    if (m.MapLoadingScreen.active) return TopWindow::Loading;
    const UIMultiplayer& mp = ui.multiplayer;
    if (mp.MultiplayerWaitingWindow.active) return TopWindow::MultiplayerWaiting;
    if (mp.PasswordWindow.active) return TopWindow::Password;
    if (mp.MultiplayerConnectionWindow.active) return TopWindow::Connection;
    if (mp.ChangeNameWindow.active) return TopWindow::ChangeName;
    if (mp.CreateRoomUI.active) return TopWindow::CreateRoom;
    if (mp.MultiplayerWindow.active) return TopWindow::RoomList;
    if (ui.advertWait.IsWaiting()) return TopWindow::AdvertWait;
    if (ui.death.RevokeDeathWindow.active) return TopWindow::RevokeDeath;
    if (ui.sleep.SleepingWindow.active) return TopWindow::Sleeping;
    if (ui.dailyReward.DailyRewardWindow.active) return TopWindow::DailyReward;
    if (ui.goldShop.IsGoldPurchableWindow) return TopWindow::GoldShop;
    if (m.ImagePreviewWin.active) return TopWindow::ImagePreview;
    if (m.CredtisWindow.active) return TopWindow::Credits;
    // One panel gives two answers: while a new key is awaited the first Esc cancels the wait, and
    // the next one closes the window.
    if (m.ControlsWindow.active)
        return ui.controls.IsWaiting() ? TopWindow::ControlsWaiting : TopWindow::Controls;
    // Each path in this block returns, so open item windows don't count while the menu overlay is
    // up. The back button is tested after the named windows because it can stand for a window
    // without a test of its own; put earlier, it would hide their names whenever it is shown with
    // them.
    if (m.Overlay_Menu.active) {
        if (ui.help.WindowHelpTopics.active) return TopWindow::HelpTopics;
        if (ui.options.OptionsWin.active) return TopWindow::Options;
        if (m.WindowGameList.active) return TopWindow::MapList;
        if (m.WindowNewGame.active) return TopWindow::NewGame;
        if (m.Btn_Back.active) return TopWindow::BackButton;
        // The same main window gets two answers, because Esc may resume a started game but has
        // nothing to return to before the first map.
        return m.gameStared ? TopWindow::GameMenu : TopWindow::MainMenu;
    }
    // The singleton is null while no inventory exists, which counts as no item window open. The
    // chest comes first, so when its flag is set together with the inventory's, the answer is
    // Chest.
    if (const UIInventory* inv = UIInventory::Singleton) {
        if (inv->IsMovingItemsWindowOpened) return TopWindow::Chest;
        if (inv->IsItemShopVisible) return TopWindow::ItemShop;
        if (inv->IsCraftOpened) return TopWindow::Crafting;
        if (inv->IsInventoryOpened) return TopWindow::Inventory;
    }
    return TopWindow::None;
}

void closeTopWindow(UIGamePlayMain& ui) {
    MainMenuScreen& m = ui.menus;
    UIMultiplayer& mp = ui.multiplayer;
    // Runs a temporary button handler, so that Esc follows the same path as a click on a button of
    // that type. The type must be set before OnClicked.
    auto press = [](ButtonType t) {
        DefaultButtonHandler h;
        h.BtnType = t;
        h.OnClicked();
    };
    switch (topWindowOf(ui)) {
        // These four swallow the key: nothing closes, and the windows behind them stay as they are
        // too.
        case TopWindow::Loading:
        case TopWindow::MultiplayerWaiting:
        case TopWindow::RevokeDeath:
        case TopWindow::MainMenu:
            break;
        case TopWindow::Password:
            mp.OnCancelPasswordWindow();
            break;
        case TopWindow::Connection:
            mp.OnReceivedJoinResponse();
            break;
        case TopWindow::ChangeName:
            mp.HideChangeNameWindow();
            break;
        case TopWindow::CreateRoom:
            mp.CloseCreateRoomUI();
            break;
        case TopWindow::RoomList:
            mp.CloseMultiplayerWindows();
            break;
        case TopWindow::AdvertWait:
            ui.advertWait.Cancel();
            break;
        case TopWindow::Sleeping:
            ui.sleep.HideSleepingWindow();
            break;
        case TopWindow::DailyReward:
            ui.dailyReward.HideDailyRewardsWindow();
            break;
        case TopWindow::GoldShop:
            ui.goldShop.CloseGoldPurchables();
            break;
        case TopWindow::ImagePreview:
            m.ClsoeImagePreviewWindow();
            break;
        case TopWindow::Credits:
            m.CREDITS_HideCreditsWindow();
            break;
        case TopWindow::ControlsWaiting:
            ui.controls.CancelRebind();
            break;
        case TopWindow::Controls:
            m.HideControlWindow();
            break;
        case TopWindow::HelpTopics:
        case TopWindow::Options:
        case TopWindow::MapList:
        case TopWindow::NewGame:
        case TopWindow::BackButton:
            press(ButtonType::Show_MainMenuAkaBack);
            break;
        case TopWindow::Inventory:
        case TopWindow::Crafting:
        case TopWindow::ItemShop:
        case TopWindow::Chest:
            // One call closes whichever item window is open. The pointer is fetched again because
            // topWindowOf hands back the answer alone, not the inventory it came from.
            if (UIInventory* inv = UIInventory::Singleton) inv->Clicked_CloseInvWindows();
            break;
        case TopWindow::GameMenu:
            press(ButtonType::Resume);
            break;
        case TopWindow::None:
            // Playing (or a map still loading behind no window): the pause button.
            if (m.gameStared && m.IsGameMenuMode) press(ButtonType::Pause);
            break;
    }
}

void toggleItemWindow(UIGamePlayMain& ui, ItemWindowKey w) {
    UIInventory* inv = UIInventory::Singleton;
    // IsGameMenuMode is true during play, in spite of its name: OnMapLoaded switches it on when
    // the map is ready. Before a map has started, or with the mode off, the key does nothing.
    if (!inv || !ui.menus.gameStared || !ui.menus.IsGameMenuMode) return;
    switch (topWindowOf(ui)) {
        // Play, or another item window (or the gold shop, which the item windows replace).
        case TopWindow::None:
        case TopWindow::Inventory:
        case TopWindow::Crafting:
        case TopWindow::ItemShop:
        case TopWindow::Chest:
        case TopWindow::GoldShop:
            break;
        // Any other window in front keeps the key from acting, so an item window can't open
        // beneath the sleeping window, for example.
        default:
            return;
    }
    // The front window isn't closed here first: pressing the crafting key over the inventory goes
    // straight to ToggleCraftShow, and UIInventory settles what happens to the window already
    // open.
    switch (w) {
        case ItemWindowKey::Inventory:
            inv->ToggleInventoryShow();
            break;
        case ItemWindowKey::Crafting:
            inv->ToggleCraftShow();
            break;
        case ItemWindowKey::ItemShop:
            inv->ToggleItemShop();
            break;
    }
}
