// Script commands and the dump of the game screen's menus, windows and heads-up display. Each
// command presses the same button or moves the same control a player would.
#include <string>
#include <vector>

#include "core/CoreGameplay.h"
#include "engine/Engine.h"
#include "player/PlayerLifeFunctionsSystem.h"
#include "screens/UIGamePlayMain.h"
#include "session/AreaCommands.h"
#include "session/Dump.h"
#include "session/GameSession.h"
#include "session/Script.h"

namespace {

using Args = std::vector<std::string>;

// Asked for anew on each command and each dump instead of being kept, so nothing holds a pointer
// to a screen that has gone. The result may be null, and callers test it before use.
UIGamePlayMain* screen() {
    return UIGamePlayMain::Singleton;
}

// Takes the command's name so that the reply reads like "pick-map: there is no game screen". A
// command's empty reply means success, so this text is what marks the failure.
std::string needScreen(const char* cmd) {
    return std::string(cmd) + ": there is no game screen";
}

// Tries each value from 0 up to HelpTopics and compares its printed name, so no second table of
// names has to be kept. This relies on the values running without gaps and on HelpTopics being the
// last: a type added after it is not found until the bound is moved. out is untouched when the
// result is false.
bool buttonTypeFromName(const std::string& n, ButtonType& out) {
    for (int i = 0; i <= static_cast<int>(ButtonType::HelpTopics); ++i) {
        const auto t = static_cast<ButtonType>(i);
        if (n == buttonTypeName(t)) {
            out = t;
            return true;
        }
    }
    return false;
}

// Works as buttonTypeFromName does, with SetMediumFoggyWeather as the last value searched. A
// service placed after it in the enum needs the bound changed too.
bool purchaseFromName(const std::string& n, PurchaseForGold& out) {
    for (int i = 0; i <= static_cast<int>(PurchaseForGold::SetMediumFoggyWeather); ++i) {
        const auto t = static_cast<PurchaseForGold>(i);
        if (n == purchaseForGoldName(t)) {
            out = t;
            return true;
        }
    }
    return false;
}

}  // namespace

void registerScreenCommands(ScriptRegistry& r) {
    r.add({"menu-button", 1, 2, "TYPE [DATA]", [](ScriptContext&, const Args& a) -> std::string {
               UIGamePlayMain* ui = screen();
               if (!ui) return needScreen("menu-button");
               // A temporary handler stands in for the button. Its type, and its data if any, must
               // be filled in before OnClicked, which is called only once the name is known to be
               // valid.
               DefaultButtonHandler h;
               if (!buttonTypeFromName(a[0], h.BtnType)) return "menu-button: no button type " + a[0];
               // Without a second argument DataStr keeps the value the handler was constructed
               // with.
               if (a.size() > 1) h.DataStr = a[1];
               h.OnClicked();
               return "";
           }});
    r.add({"toggle-menu", 0, 0, "", [](ScriptContext&, const Args&) -> std::string {
               UIGamePlayMain* ui = screen();
               if (!ui) return needScreen("toggle-menu");
               // What Esc does: the window in front closes, else the game menu opens or closes.
               ui->OnEscape();
               return "";
           }});
    // Built as a local variable instead of in the call to add, because restOfLine is set
    // separately and has to be in place before the registry receives the command.
    ScriptCommand typeName{"type-map-name", 0, 1, "NAME", [](ScriptContext&, const Args& a) -> std::string {
                               UIGamePlayMain* ui = screen();
                               if (!ui) return needScreen("type-map-name");
                               // Without an argument the field is cleared. Only the text changes;
                               // nothing is pressed.
                               ui->menus.Input_NewGameName.text = a.empty() ? "" : a[0];
                               return "";
                           }};
    typeName.restOfLine = true;
    r.add(typeName);
    r.add({"show-map-list", 0, 0, "", [](ScriptContext&, const Args&) -> std::string {
               UIGamePlayMain* ui = screen();
               if (!ui) return needScreen("show-map-list");
               // The list window is brought up first and its entries are asked for after, so that
               // both steps of opening the list happen in one command.
               ui->menus.ShowWindow(MainMenuScreen::WindowType::GameList);
               ui->menus.ShowLocalMaps();
               return "";
           }});
    r.add({"pick-map", 1, 1, "INDEX", [](ScriptContext&, const Args& a) -> std::string {
               UIGamePlayMain* ui = screen();
               if (!ui) return needScreen("pick-map");
               int i = 0;
               std::string e;
               // The index counts from 0 in the order of the dump's mapList, which is read from
               // the same vector. With three entries 0 to 2 are accepted; with an empty list every
               // index is refused, so the access below stays in range.
               if (!argInt(a[0], i, e) || i < 0 ||
                   i >= static_cast<int>(ui->menus.ScrollView_GameList.size()))
                   return "pick-map: the map list has no entry " + a[0];
               ui->menus.ScrollView_GameList[static_cast<size_t>(i)].OnClicked();
               return "";
           }});
    r.add({"play-selected-map", 0, 0, "", [](ScriptContext&, const Args&) -> std::string {
               UIGamePlayMain* ui = screen();
               if (!ui) return needScreen("play-selected-map");
               // Checked here so that a script which has not selected a map gets an error instead
               // of a silent success.
               if (ui->menus.selectedLocalMap.empty()) return "play-selected-map: no map is selected";
               ui->menus.PlaySelectedMap();
               return "";
           }});
    // The settings fall into three groups by the kind of value, tried in turn: on or off, a list
    // index, a number. An unknown name is noticed only at the end of the last group, after its
    // value has been parsed: "option foo bar" answers that foo needs a number, and "option foo 1"
    // that there is no setting foo.
    r.add(
        {"option", 2, 2,
         "graphics|water|difficulty|controls|window-size|window-position|sensitivity|gui-scale|draw-distance|"
         "volume-CHANNEL VALUE, invert-y|multiplayer|fullscreen|vsync|mute-CHANNEL on|off",
         [](ScriptContext&, const Args& a) -> std::string {
             UIGamePlayMain* ui = screen();
             if (!ui) return needScreen("option");
             std::string e;
             const std::string& k = a[0];
             using Channel = OptionsWindow::SoundChannel;
             // One table serves both the mute and the volume settings, so a channel added here
             // gains both.
             const std::pair<const char*, Channel> channels[] = {
                 {"master", Channel::Master}, {"effects", Channel::Effects}, {"ambience", Channel::Ambience}};
             // Joins the prefix to each channel name and compares the whole key: with "mute-", the
             // key "mute-effects" matches the second row and gives Effects. On false, out is left
             // alone.
             auto channelOf = [&](const std::string& prefix, Channel& out) {
                 for (const auto& [name, ch] : channels)
                     if (k == prefix + name) {
                         out = ch;
                         return true;
                     }
                 return false;
             };
             // Shared by the mute lookup here and the volume lookup further down. Its initial
             // value means nothing; it is used only after a lookup has returned true.
             Channel ch{};
             const bool isMute = channelOf("mute-", ch);
             if (k == "invert-y" || k == "multiplayer" || k == "fullscreen" || k == "vsync" || isMute) {
                 // Once this has passed, a[1] == "on" being false can only mean "off", which the
                 // calls below depend on.
                 if (a[1] != "on" && a[1] != "off") return "option " + k + " needs on or off";
                 // The last else of this chain is invert-y, the one switch that belongs to the
                 // controls window. Another name added to the condition above needs its own branch
                 // here, or it would flip invert-y.
                 if (k == "multiplayer")
                     ui->options.Options_OnMultiplayerChanged(a[1] == "on");
                 else if (k == "fullscreen")
                     ui->options.Options_OnFullscreenChanged(a[1] == "on");
                 else if (k == "vsync")
                     ui->options.Options_OnVsyncChanged(a[1] == "on");
                 else if (isMute)
                     ui->options.Options_OnMuteChanged(ch, a[1] == "on");
                 else
                     ui->controls.SetInvertY(a[1] == "on");
                 return "";
             }
             // Negative indexes are refused for all six lists; only the two window lists also
             // compare the index with their length here.
             if (k == "graphics" || k == "water" || k == "difficulty" || k == "controls" ||
                 k == "window-size" || k == "window-position") {
                 int v = 0;
                 if (!argInt(a[1], v, e) || v < 0) return "option " + k + " needs a list index";
                 if (k == "window-size" || k == "window-position") {
                     // As the lists show them in the options window.
                     ui->options.RefreshDisplayRows();
                     // Picked after the refresh, so the length compared below is that of the
                     // current rows. A list of five rows accepts 0 to 4.
                     const UIDropdown& d = k == "window-size" ? ui->options.WindowSizeDropdown
                                                              : ui->options.WindowPositionDropdown;
                     if (v >= static_cast<int>(d.options.size()))
                         return "option " + k + " needs an index below " + std::to_string(d.options.size());
                     k == "window-size" ? ui->options.ChangeWindowSize(v)
                                        : ui->options.ChangeWindowPosition(v);
                     return "";
                 }
                 // The window lists have already returned, so the last else can only be
                 // "controls".
                 if (k == "graphics")
                     ui->options.ChangeGraphicsQuality(v);
                 else if (k == "water")
                     ui->options.ChangeWaterQuality(v);
                 else if (k == "difficulty")
                     ui->options.ChangeDifficulity(v);
                 else
                     ui->options.SetControllingMode(v);
                 return "";
             }
             float f = 0.f;
             // Also the place where a misspelt on/off or list setting ends up, since its name
             // matched neither group above.
             if (!argFloat(a[1], f, e)) return "option " + k + " needs a number";
             if (k == "sensitivity")
                 ui->options.Options_OnSensivityChanged(f);
             else if (k == "gui-scale")
                 ui->options.Options_OnGUIScaleSliderMoved(f);  // the slider: right is larger
             else if (channelOf("volume-", ch)) {
                 // Both ends are allowed; the other numeric settings are handed to the options
                 // window without a range test here.
                 if (f < 0.f || f > 1.f) return "option " + k + " needs a volume from 0 to 1";
                 ui->options.Options_OnVolumeChanged(ch, f);
             } else if (k == "draw-distance")
                 ui->options.Options_OnDrawDistanceChanged(f);
             else
                 return "option: no setting " + k;
             return "";
         }});
    r.add({"gold-shop", 1, 1, "open|close", [](ScriptContext&, const Args& a) -> std::string {
               UIGamePlayMain* ui = screen();
               if (!ui) return needScreen("gold-shop");
               // Another word is an error and not taken as close, so a typing slip cannot shut the
               // shop unnoticed.
               if (a[0] == "open")
                   ui->goldShop.OpenGoldPurchables();
               else if (a[0] == "close")
                   ui->goldShop.CloseGoldPurchables();
               else
                   return "gold-shop needs open or close";
               return "";
           }});
    r.add({"shop-buy", 1, 1, "SERVICE", [](ScriptContext&, const Args& a) -> std::string {
               UIGamePlayMain* ui = screen();
               if (!ui) return needScreen("shop-buy");
               PurchaseForGold p{};
               // Two different failures are kept apart: a name that is no service at all stops
               // here, while a known service missing from the shop's list falls out of the loop
               // below.
               if (!purchaseFromName(a[0], p)) return "shop-buy: no service " + a[0];
               for (const UIExtrasItem& item : ui->goldShop.GoldShopItems)
                   if (item.PurchType == p) {
                       // Hands over the shop's own entry, not just the service, and returns at
                       // once, so a service listed twice is requested only once.
                       ui->goldShop.RequestPurchaseForGold(item);
                       return "";
                   }
               return "shop-buy: the shop does not offer " + a[0];
           }});
    r.add({"daily-reward", 1, 1, "show|hide|claim", [](ScriptContext&, const Args& a) -> std::string {
               UIGamePlayMain* ui = screen();
               if (!ui) return needScreen("daily-reward");
               // The command does not ask whether the window is shown; "claimable" in the dump
               // tells whether the claim button can be pressed.
               if (a[0] == "show")
                   ui->dailyReward.ShowDailyRewardsWindow();
               else if (a[0] == "hide")
                   ui->dailyReward.HideDailyRewardsWindow();
               else if (a[0] == "claim")
                   ui->dailyReward.ClaimReward();
               else
                   return "daily-reward needs show, hide or claim";
               return "";
           }});
    r.add({"free-gold", 0, 0, "", [](ScriptContext&, const Args&) -> std::string {
               UIGamePlayMain* ui = screen();
               if (!ui) return needScreen("free-gold");
               // The empty reply says only that the call was made. The state after it can be read
               // from advertWait and freeGoldCooldown in the dump.
               ui->goldShop.TryRewardedAdForFreeGold();
               return "";
           }});
    r.add({"advert-cancel", 0, 0, "", [](ScriptContext&, const Args&) -> std::string {
               UIGamePlayMain* ui = screen();
               if (!ui) return needScreen("advert-cancel");
               // Cancel is reached only while a wait is running; otherwise the script is told that
               // there was nothing to cancel.
               if (!ui->advertWait.IsWaiting()) return "advert-cancel: no advert wait is open";
               ui->advertWait.Cancel();
               return "";
           }});
    r.add({"touch", 0, 0, "", [](ScriptContext&, const Args&) -> std::string {
               UIGamePlayMain* ui = screen();
               if (!ui) return needScreen("touch");
               ui->hud.OnTouchInput();
               return "";
           }});
    r.add({"sleep-window", 0, 0, "", [](ScriptContext&, const Args&) -> std::string {
               UIGamePlayMain* ui = screen();
               if (!ui) return needScreen("sleep-window");
               ui->sleep.ShowSleepingWindow();
               return "";
           }});
    r.add({"sleep-slider", 1, 1, "FRACTION", [](ScriptContext&, const Args& a) -> std::string {
               UIGamePlayMain* ui = screen();
               if (!ui) return needScreen("sleep-slider");
               // Tested before the number is parsed, so with the window closed even a bad value
               // gets this answer.
               if (!ui->SleepingWindow.active) return "sleep-slider: the sleeping window is not open";
               float f = 0.f;
               std::string e;
               if (!argFloat(a[0], f, e) || f < 0.f || f > 1.f)
                   return "sleep-slider needs a value from 0 to 1";
               // A drag has two halves, the slider's stored position and the handler that reacts
               // to it. Both are done with the same f so that the slider and what the handler
               // works out agree.
               ui->sleep.SleepingTimeSlider.value = f;
               ui->sleep.OnSleepingTimeSliderChanged(f);
               return "";
           }});
    r.add({"sleep-pay", 1, 1, "gold|advert", [](ScriptContext&, const Args& a) -> std::string {
               UIGamePlayMain* ui = screen();
               if (!ui) return needScreen("sleep-pay");
               if (!ui->SleepingWindow.active) return "sleep-pay: the sleeping window is not open";
               if (a[0] != "gold" && a[0] != "advert") return "sleep-pay needs gold or advert";
               // The test above leaves only two words, so gold becomes 0 and everything else here
               // is advert, 1.
               ui->sleep.RequestSleep(a[0] == "gold" ? 0 : 1);
               return "";
           }});
    r.add({"revoke-death", 1, 1, "yes|no", [](ScriptContext&, const Args& a) -> std::string {
               UIGamePlayMain* ui = screen();
               if (!ui) return needScreen("revoke-death");
               // The answers are pressed only while the window is open, as a player could. The
               // word itself is checked afterwards, so a wrong word with the window closed reports
               // the closed window.
               if (!ui->death.RevokeDeathWindow.active) return "revoke-death: the revoke window is not open";
               if (a[0] == "yes")
                   ui->death.OnRevokeDeath_Response_Yes();
               else if (a[0] == "no")
                   ui->death.OnRevokeDeath_Response_No();
               else
                   return "revoke-death needs yes or no";
               return "";
           }});
    r.add({"help-topic", 1, 1, "INDEX", [](ScriptContext&, const Args& a) -> std::string {
               UIGamePlayMain* ui = screen();
               if (!ui) return needScreen("help-topic");
               int i = 0;
               std::string e;
               if (!argInt(a[0], i, e)) return "help-topic needs a list index";
               // Through the menu's help button unless the window is already up.
               if (!ui->help.WindowHelpTopics.active) {
                   // A temporary handler makes the click that "menu-button" makes for this type,
                   // and the window is then shown explicitly. Both are skipped when the window is
                   // already up, so asking for a second topic only changes the topic.
                   DefaultButtonHandler h;
                   h.BtnType = ButtonType::HelpTopics;
                   h.OnClicked();
                   ui->help.ShowHelpTopicsWindow();
               }
               // Comes last so that the topic is chosen in a window that is already open on either
               // path.
               ui->help.OnHelpTopicChanged(i);
               return "";
           }});
    r.add({"shark-bite", 0, 1, "[COUNT]", [](ScriptContext&, const Args& a) -> std::string {
               // Works on the player's life functions alone, so unlike the other commands here it
               // needs no game screen.
               PlayerLifeFunctionsSystem* life = PlayerLifeFunctionsSystem::Singleton;
               if (!life) return "shark-bite: there is no player";
               int n = 1;
               std::string e;
               // The count is optional: a.empty() is tested first, which keeps n at 1 and keeps
               // a[0] from being read when there is no argument.
               if (!a.empty() && (!argInt(a[0], n, e) || n < 1 || n > 100))
                   return "shark-bite needs a count from 1 to 100";
               // As the shark's bite: the damage flash, the hurt sound, and death at zero health.
               for (int i = 0; i < n; ++i)
                   life->onSharkDamage();
               return "";
           }});
    // The controls window's buttons: a row's key or controller button, then the press that
    // follows (key-down, pad-down) is the new binding.
    auto rebindCommand = [](const char* name, bool pad) {
        // The name and the pad flag are captured by value because the command runs long after this
        // factory has returned. The name is only a pointer, so it has to be a string literal or
        // something else that lives as long as the command.
        return ScriptCommand{name, 1, 1, "ACTION", [name, pad](ScriptContext&, const Args& a) -> std::string {
                                 UIGamePlayMain* ui = screen();
                                 if (!ui) return needScreen(name);
                                 if (!ui->controls.IsShown())
                                     return std::string(name) + ": the controls window is not open";
                                 // Chosen by reference, so the rows searched are the window's own
                                 // and the same loop serves keys and pad.
                                 const std::vector<ControlsWindow::Row>& rows =
                                     pad ? ui->controls.PadRows : ui->controls.KeyRows;
                                 for (const ControlsWindow::Row& row : rows)
                                     if (inputActionName(row.action) == a[0]) {
                                         // Only starts the wait and returns; the new binding
                                         // depends on a later press. Until then the dump's
                                         // "waiting" can show which action is pending.
                                         pad ? ui->controls.BeginPadRebind(row.action)
                                             : ui->controls.BeginRebind(row.action);
                                         return "";
                                     }
                                 // Reached for a word that is no action and also for a real action
                                 // that this list does not show.
                                 return std::string(name) + ": the window has no row for " + a[0];
                             }};
    };
    r.add(rebindCommand("controls-rebind", false));
    r.add(rebindCommand("controls-rebind-pad", true));
    r.add({"controls-reset", 0, 0, "", [](ScriptContext&, const Args&) -> std::string {
               UIGamePlayMain* ui = screen();
               if (!ui) return needScreen("controls-reset");
               // Like the rebind commands, this acts only on an open window; bind-key is the one
               // that works without it.
               if (!ui->controls.IsShown()) return "controls-reset: the controls window is not open";
               ui->controls.ResetToDefaults();
               return "";
           }});
    r.add({"window", 2, 2, "controls|credits|steering show|hide",
           [](ScriptContext&, const Args& a) -> std::string {
               UIGamePlayMain* ui = screen();
               if (!ui) return needScreen("window");
               // The next line turns away all but "show" and "hide", so from there on a false show
               // means hide.
               const bool show = a[1] == "show";
               if (!show && a[1] != "hide") return "window needs show or hide";
               // Steering can only be hidden: "window steering show" fails the third test and is
               // answered with "no window steering".
               if (a[0] == "controls")
                   show ? ui->menus.ShowControlWindow() : ui->menus.HideControlWindow();
               else if (a[0] == "credits")
                   show ? ui->menus.CREDITS_ShowCreditWindow() : ui->menus.CREDITS_HideCreditsWindow();
               else if (a[0] == "steering" && !show)
                   ui->menus.HideSteeringInfoScreen();
               else
                   return "window: no window " + a[0];
               return "";
           }});
}

void registerScreenDump(DumpRegistry& r) {
    // Adds the screens' windows and HUD values to the "ui" key of the core (notification, important).
    r.add("ui-screens", [](GameSession&, Json& root) {
        UIGamePlayMain* ui = screen();
        if (!ui) return;
        // Taken by reference and only added to, so the entries the core put there stay. Without a
        // screen the function has returned by now and leaves the key as it was.
        Json& u = root["ui"];
        Json w = Json::object();
        // The table holds pointers to the live panels, so no panel is copied. The strings become
        // the JSON keys exactly as spelt, and scripts name them: "wait-until /ui/windows/Hud true
        // 5" waits up to five seconds for the HUD. Respelling a string breaks such scripts.
        const std::pair<const char*, const UIPanel*> windows[] = {
            {"Overlay_Menu", &ui->menus.Overlay_Menu},
            {"WindowMain", &ui->menus.WindowMain},
            {"WindowNewGame", &ui->menus.WindowNewGame},
            {"WindowGameList", &ui->menus.WindowGameList},
            {"LocalMapInfoColumn", &ui->menus.LocalMapInfoColumn},
            {"OptionsWin", &ui->options.OptionsWin},
            {"WindowHelpTopics", &ui->help.WindowHelpTopics},
            {"MapLoadingScreen", &ui->menus.MapLoadingScreen},
            {"ResumeBtn", &ui->menus.ResumeBtn},
            {"Btn_Back", &ui->menus.Btn_Back},
            {"MultiplayerButton", &ui->menus.MultiplayerButton},
            {"Hud", &ui->hud.Hud},
            {"RevokeDeathWindow", &ui->death.RevokeDeathWindow},
            {"SleepingWindow", &ui->sleep.SleepingWindow},
            {"Window_GoldPurchables", &ui->goldShop.Window_GoldPurchables},
            {"DailyRewardWindow", &ui->dailyReward.DailyRewardWindow},
            {"ControlsWindow", &ui->menus.ControlsWindow},
            {"CredtisWindow", &ui->menus.CredtisWindow},
            {"SteeringInfoScreen", &ui->menus.SteeringInfoScreen},
            {"WaitWindow", &ui->advertWait.WaitWindow},
        };
        for (const auto& [name, p] : windows)
            w.set(name, Json(p->active));
        // w is moved away here, so further windows must be added before this line.
        u.set("windows", std::move(w));
        u.set("topWindow", Json(std::string(topWindowName(ui->GetTopWindow()))));

        Json h = Json::object();
        // The text of the label as shown, and so a string, while the three fill amounts below are
        // numbers.
        h.set("gold", Json(ui->hud.GoldAmountLabel.text));
        h.set("food", Json(ui->hud.FillFood.fillAmount));
        h.set("health", Json(ui->hud.FillHeart.fillAmount));
        h.set("drink", Json(ui->hud.FillDrink.fillAmount));
        // Lists only the stats that are low, in the fixed order health, food, drink: low food and
        // drink give ["food","drink"]. With none low the array is empty but still present.
        Json low = Json::array();
        if (ui->hud.lowHealth) low.push(Json("health"));
        if (ui->hud.lowFood) low.push(Json("food"));
        if (ui->hud.lowDrink) low.push(Json("drink"));
        h.set("lowStats", std::move(low));
        h.set("useButton", Json(ui->hud.UseBtn.active));
        h.set("buildButtons", Json(ui->hud.NextItemBtn.active));
        h.set("placingRotateButton", Json(ui->hud.ItemEditingRotButton.active));
        h.set("joystick", Json(ui->hud.JoystickSystem.active));
        h.set("arrows", Json(ui->hud.ArrayControlSystem.active));
        h.set("fracCircle", Json(ui->FracCircle.fillAmount));
        h.set("touchButtons", Json(ui->hud.TouchButtonsShown));
        h.set("sleepFade", Json(ui->sleep.SleepFade.visibleAlpha()));
        u.set("hud", std::move(h));

        // Kept in the order of the scroll list, so an entry's position in this array is the index
        // that pick-map takes.
        Json maps = Json::array();
        for (const DefaultButtonHandler& e : ui->menus.ScrollView_GameList)
            maps.push(Json(e.Txt.text));
        u.set("mapList", std::move(maps));
        u.set("selectedMap", Json(ui->menus.LocalMapName.text));
        u.set("mapPreview", Json(ui->menus.mapPreviewTex.active));
        u.set("menuMode", Json(ui->menus.IsGameMenuMode ? "playing" : "menu"));
        Json daily = Json::array();
        for (size_t i = 0; i < ui->dailyReward.DailyRewards.size(); ++i) {
            const DailyRewardItem& d = ui->dailyReward.DailyRewards[i];
            Json e = Json::object();
            e.set("day", Json(d.TxtDay.text));
            e.set("amount", Json(d.TxtAmount.text));
            e.set("claimed", Json(d.Checkmark.active));
            // The index is compared as an int with the window's current day, so at most one entry
            // is marked, and none when that number lies outside the list.
            e.set("today", Json(static_cast<int>(i) == ui->dailyReward.TodayDailyRewardItem));
            e.set("alpha", Json(d.groupAlpha));
            daily.push(std::move(e));
        }
        u.set("dailyRewards", std::move(daily));
        u.set("claimable", Json(ui->dailyReward.ClaimRwrd.interactable));
        // Time and price are joined by one space into a single string; a script that waits for it
        // has to match both.
        u.set("sleep", Json(ui->sleep.SleepingTxtTime.text + " " + ui->sleep.SleepingTxtPriceGold.text));
        u.set("helpTopic", Json(ui->help.HelpTopicDesc.text));
        // The controls window: the binding each row shows, the row waiting for a press, its line.
        Json c = Json::object();
        // Both lists go through the same body. The pairs carry pointers so that the row vectors
        // are not copied.
        for (const auto& [name, rows] :
             {std::pair{"keys", &ui->controls.KeyRows}, std::pair{"pad", &ui->controls.PadRows}}) {
            Json m = Json::object();
            // Keyed by the action's name, the same word that controls-rebind and
            // controls-rebind-pad compare with their argument.
            for (const ControlsWindow::Row& row : *rows)
                m.set(std::string(inputActionName(row.action)), Json(row.binding.text));
            c.set(name, std::move(m));
        }
        const auto waiting = ui->controls.WaitingAction();
        // With no row waiting the key is written as null instead of being left out. "wait-until
        // /ui/controls/waiting null 5" therefore waits for a rebind to end, since the comparison
        // accepts null as JSON text.
        c.set("waiting", waiting ? Json(std::string(inputActionName(*waiting))) : Json(nullptr));
        c.set("status", Json(ui->controls.StatusText.text));
        c.set("invertY", Json(ui->controls.InvertYToggle.isOn));
        u.set("controls", std::move(c));
        // Written whether or not a wait is open, so these keys alone do not show that one is
        // running; windows/WaitWindow holds the panel's active flag.
        Json wait = Json::object();
        wait.set("advert", Json(ui->advertWait.method));
        wait.set("secondsLeft", Json(ui->advertWait.secondsLeft));
        wait.set("countdown", Json(ui->advertWait.TxtCountdown.text));
        u.set("advertWait", std::move(wait));
        u.set("freeGoldCooldown", Json(ui->goldShop.freeGoldCooldownLeft));
    });
}
