#pragma once
#include <string_view>

class UIGamePlayMain;

// Which window of the game screen is in front, the order in which the window draws them: what
// Esc closes first. One rule for every way to press Esc (the key, the pad's start button, a
// script), so each of them closes the same window.
enum class TopWindow {
    None,  // playing with nothing open: Esc pauses
    Loading,
    // The shared-game windows, the front one first.
    MultiplayerWaiting,  // waits for the lobby's answer: Esc leaves it
    Password,
    Connection,
    ChangeName,
    CreateRoom,
    RoomList,
    AdvertWait,   // Esc cancels the wait; the window that asked stays
    RevokeDeath,  // only its two answers close it
    Sleeping,
    DailyReward,
    GoldShop,
    ImagePreview,
    Credits,
    ControlsWaiting,  // waiting for a new key: Esc cancels the wait, the window stays
    Controls,
    // The menu windows with a back button: Esc goes back to the main window.
    HelpTopics,
    Options,
    MapList,
    NewGame,
    BackButton,  // a menu window that only its back button shows so far
    // The item windows (all closed by their close button).
    Inventory,
    Crafting,
    ItemShop,
    Chest,
    GameMenu,  // the main window over a map in play: Esc resumes
    MainMenu,  // the first menu, before any map: Esc does nothing
};

std::string_view topWindowName(TopWindow t);
TopWindow topWindowOf(const UIGamePlayMain& ui);
// What Esc does: closes the window in front, else pauses or resumes the game.
void closeTopWindow(UIGamePlayMain& ui);

// The item windows' keys (I, C, B unless rebound).
enum class ItemWindowKey { Inventory, Crafting, ItemShop };
// Opens that window, or closes it when it is open: only in play, and not under a window that
// stops play (the sleeping, revival, reward or advert windows).
void toggleItemWindow(UIGamePlayMain& ui, ItemWindowKey w);
