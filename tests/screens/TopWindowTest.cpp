// Esc closes the window in front first: every window that can be open, one case each, through the
// script's toggle-menu (what the key, the pad's start button and a script all reach).
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/DataSystem.h"
#include "core/ports/ChestStore.h"
#include "score/PurseAndDate.h"
#include "screens/UIGamePlayMain.h"
#include "screens/UIInventory.h"
#include "support/GameFixture.h"

namespace {

// Checks from a table of cases that one press of Esc acts on the window in front and on nothing
// behind it. A case may start a map, then runs its script lines, then calls its open function for
// windows raised directly. The test compares the topWindow named in the dump before and after
// toggle-menu and, where asked, the time scale. EmptyChest is a store with no items that refuses
// every transfer, just enough for the chest window to open on.
struct EmptyChest : IChestStore {
    std::vector<InventorySlot> items;
    const std::vector<InventorySlot>& getItems() const override { return items; }
    bool tryAddItem(ItemType, int) override { return false; }
    bool takeItem(ItemType, int) override { return false; }
};
// Lives at namespace scope because the chest window is handed its address and may hold it after
// the case's function has returned.
EmptyChest gChest;

struct EscCase {
    const char* name;
    bool inPlay;        // a map is played first
    const char* setup;  // script lines
    // Called after the setup lines and their two frames. Null when the script alone can open the
    // window, so the test checks it before calling.
    std::function<void(UIGamePlayMain&)> open;
    const char* front;            // the window in front before Esc
    const char* after;            // and after it
    // Any negative value means the scale is not checked, so a case can leave it out. 0 expects a
    // paused game and 1 a running one.
    float timeScaleAfter = -1.f;  // the game's pause scale after Esc, when it matters
};

// Test names and messages show the case's name, not its bytes.
void PrintTo(const EscCase& c, std::ostream* os) {
    *os << c.name;
}

// The name is given first, since the cases built on this expect the room list in front, not the
// window that asks for a name.
void roomList(UIGamePlayMain& ui) {
    DataSystem::Multiplayer_SetName("Tester");
    ui.multiplayer.ShowMultiplayerUI();
}

// The password flag decides what a join attempt opens: the password window when true, the
// connection window when false.
ServerItem room(bool password) {
    ServerItem s;
    s.info.name = "Lagoon";
    s.info.isPassword = password;
    return s;
}

// The last two names tell the story of a case: front is what Esc meets, after is what it uncovers.
// Where both are the same, as for Loading or RevokeDeath, Esc must leave the window alone. Names
// become test names, so they must be unique and hold only letters, digits and underscores.
const EscCase kCases[] = {
    {"MainMenuBeforeAnyMap", false, "", nullptr, "MainMenu", "MainMenu"},
    {"OptionsGoBack", false, "menu-button Options\n", nullptr, "Options", "MainMenu"},
    {"HelpGoesBack", false, "help-topic 3\n", nullptr, "HelpTopics", "MainMenu"},
    {"EmptyMapListShowsNewGameWhichGoesBack", false, "show-map-list\n", nullptr, "NewGame", "MainMenu"},
    {"ControlsCloseOverTheOptions", false, "menu-button Options\nwindow controls show\n", nullptr, "Controls",
     "Options"},
    {"AWaitingControlsRowOnlyStopsWaiting", false,
     "menu-button Options\nwindow controls show\ncontrols-rebind Jump\n", nullptr, "ControlsWaiting",
     "Controls"},
    {"Credits", false, "window credits show\n", nullptr, "Credits", "MainMenu"},
    {"ImagePreview", false, "", [](UIGamePlayMain& ui) { ui.menus.ImagePreviewWin.active = true; },
     "ImagePreview", "MainMenu"},
    {"DailyReward", false, "daily-reward show\n", nullptr, "DailyReward", "MainMenu"},
    {"TheAdvertWaitCancelsAndLeavesTheGoldShopOpen", false, "gold-shop open\nfree-gold\n", nullptr,
     "AdvertWait", "GoldShop"},
    {"RoomList", false, "", roomList, "RoomList", "MainMenu"},
    {"ChangeNameOverTheRoomList", false, "",
     [](UIGamePlayMain& ui) {
         // The list is opened first so that it lies underneath and is what Esc uncovers.
         roomList(ui);
         ui.multiplayer.ShowChangeNameWindow();
     },
     "ChangeName", "RoomList"},
    {"CreateRoomOverTheRoomList", false, "",
     [](UIGamePlayMain& ui) {
         roomList(ui);
         ui.multiplayer.ShowCreateRoomUI();
     },
     "CreateRoom", "RoomList"},
    {"PasswordOverTheRoomList", false, "",
     [](UIGamePlayMain& ui) {
         roomList(ui);
         ui.multiplayer.TryJoinToServer(room(true));
     },
     "Password", "RoomList"},
    {"ConnectionOverTheRoomList", false, "",
     [](UIGamePlayMain& ui) {
         roomList(ui);
         ui.multiplayer.TryJoinToServer(room(false));
     },
     "Connection", "RoomList"},
    {"TheLobbyWaitWaitsForItsAnswer", false, "",
     [](UIGamePlayMain& ui) {
         roomList(ui);
         // Raises the window by its flag alone, without asking for a lobby, so no answer can
         // arrive and close it during the test.
         ui.multiplayer.MultiplayerWaitingWindow.active = true;
     },
     "MultiplayerWaiting", "MultiplayerWaiting"},
    {"Loading", false, "", [](UIGamePlayMain& ui) { ui.menus.MapLoadingScreen.active = true; }, "Loading",
     "Loading"},

    {"PlayPauses", true, "", nullptr, "None", "GameMenu", 0.f},
    {"TheGameMenuResumes", true, "toggle-menu\n", nullptr, "GameMenu", "None", 1.f},
    {"OptionsOverTheGameGoBackToItsMenu", true, "toggle-menu\nmenu-button Options\n", nullptr, "Options",
     "GameMenu", 0.f},
    {"InventoryClosesWithoutPausing", true, "inventory open\n", nullptr, "Inventory", "None", 1.f},
    {"Crafting", true, "crafting open\n", nullptr, "Crafting", "None", 1.f},
    {"ItemShop", true, "item-shop open\n", nullptr, "ItemShop", "None", 1.f},
    {"Chest", true, "", [](UIGamePlayMain&) { UIInventory::Singleton->OpenMovingItemsWindowEx(&gChest); },
     "Chest", "None", 1.f},
    {"GoldShopOverTheInventory", true, "inventory open\ngold-shop open\n", nullptr, "GoldShop", "Inventory",
     1.f},
    {"Sleeping", true, "sleep-window\n", nullptr, "Sleeping", "None", 1.f},
    {"TheAdvertWaitCancelsAndLeavesTheSleepingWindowOpen", true, "sleep-window\nsleep-pay advert\n", nullptr,
     "AdvertWait", "Sleeping"},
    {"TheRevivalOfferWaitsForItsAnswer", true, "shark-bite 100\n", nullptr, "RevokeDeath", "RevokeDeath"},
    {"TheRevivalsAdvertWaitCancelsBackToTheOffer", true, "shark-bite 100\nframes 2\nrevoke-death yes\n",
     nullptr, "AdvertWait", "RevokeDeath"},
};

class EscOrderTest : public GameFixture, public ::testing::WithParamInterface<EscCase> {};

TEST_P(EscOrderTest, EscClosesOnlyTheWindowInFront) {
    const EscCase& c = GetParam();
    if (c.inPlay) run("new-map Escape\nframes 30\n");
    // The setup text must end in a newline or be empty, because the frames line is joined straight
    // on to it.
    run(std::string(c.setup) + "frames 2\n");
    if (c.open) c.open(*UIGamePlayMain::Singleton);
    // An assertion rather than an expectation: if the wrong window is in front, pressing Esc would
    // prove nothing about this case.
    ASSERT_EQ(dump().at("ui").at("topWindow").asString(), c.front);
    run("toggle-menu\nframes 2\n");
    EXPECT_EQ(dump().at("ui").at("topWindow").asString(), c.after);
    if (c.timeScaleAfter >= 0.f) {
        // The scales compared are set to exactly 0 or 1, so plain equality is enough.
        EXPECT_EQ(Main::FixedTimeScale, c.timeScaleAfter);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, EscOrderTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EscCase>& i) {
                             // Uses the case's own name in place of a running number, so a failure
                             // or a filter names the window concerned.
                             return std::string(i.param.name);
                         });

}  // namespace
