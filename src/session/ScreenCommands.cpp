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

UIGamePlayMain* screen() {
    return UIGamePlayMain::Singleton;
}

std::string needScreen(const char* cmd) {
    return std::string(cmd) + ": there is no game screen";
}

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
               DefaultButtonHandler h;
               if (!buttonTypeFromName(a[0], h.BtnType)) return "menu-button: no button type " + a[0];
               if (a.size() > 1) h.DataStr = a[1];
               h.OnClicked();
               return "";
           }});
    r.add({"toggle-menu", 0, 0, "", [](ScriptContext&, const Args&) -> std::string {
               UIGamePlayMain* ui = screen();
               if (!ui) return needScreen("toggle-menu");
               // Esc: the game menu's pause or resume button, whichever the menu offers now.
               DefaultButtonHandler h;
               h.BtnType = ui->IsGameMenuMode ? ButtonType::Pause : ButtonType::Resume;
               if (!ui->gameStared && !ui->IsGameMenuMode) return "";
               h.OnClicked();
               return "";
           }});
    ScriptCommand typeName{"type-map-name", 0, 1, "NAME", [](ScriptContext&, const Args& a) -> std::string {
                               UIGamePlayMain* ui = screen();
                               if (!ui) return needScreen("type-map-name");
                               ui->Input_NewGameName.text = a.empty() ? "" : a[0];
                               return "";
                           }};
    typeName.restOfLine = true;
    r.add(typeName);
    r.add({"show-map-list", 0, 0, "", [](ScriptContext&, const Args&) -> std::string {
               UIGamePlayMain* ui = screen();
               if (!ui) return needScreen("show-map-list");
               ui->ShowWindow(UIGamePlayMain::WindowType::GameList);
               ui->ShowLocalMaps();
               return "";
           }});
    r.add({"pick-map", 1, 1, "INDEX", [](ScriptContext&, const Args& a) -> std::string {
               UIGamePlayMain* ui = screen();
               if (!ui) return needScreen("pick-map");
               int i = 0;
               std::string e;
               if (!argInt(a[0], i, e) || i < 0 || i >= static_cast<int>(ui->ScrollView_GameList.size()))
                   return "pick-map: the map list has no entry " + a[0];
               ui->ScrollView_GameList[static_cast<size_t>(i)].OnClicked();
               return "";
           }});
    r.add({"play-selected-map", 0, 0, "", [](ScriptContext&, const Args&) -> std::string {
               UIGamePlayMain* ui = screen();
               if (!ui) return needScreen("play-selected-map");
               if (ui->selectedLocalMap.empty()) return "play-selected-map: no map is selected";
               ui->PlaySelectedMap();
               return "";
           }});
    r.add({"option", 2, 2, "graphics|water|difficulty|controls|sensitivity|gui-scale|draw-distance VALUE",
           [](ScriptContext&, const Args& a) -> std::string {
               UIGamePlayMain* ui = screen();
               if (!ui) return needScreen("option");
               std::string e;
               const std::string& k = a[0];
               if (k == "graphics" || k == "water" || k == "difficulty" || k == "controls") {
                   int v = 0;
                   if (!argInt(a[1], v, e) || v < 0) return "option " + k + " needs a list index";
                   if (k == "graphics")
                       ui->ChangeGraphicsQuality(v);
                   else if (k == "water")
                       ui->ChangeWaterQuality(v);
                   else if (k == "difficulty")
                       ui->ChangeDifficulity(v);
                   else
                       ui->SetControllingMode(v);
                   return "";
               }
               float f = 0.f;
               if (!argFloat(a[1], f, e)) return "option " + k + " needs a number";
               if (k == "sensitivity")
                   ui->Options_OnSensivityChanged(f);
               else if (k == "gui-scale")
                   ui->Options_OnGUIScaleChanged(f);
               else if (k == "draw-distance")
                   ui->Options_OnDrawDistanceChanged(f);
               else
                   return "option: no setting " + k;
               return "";
           }});
    r.add({"gold-shop", 1, 1, "open|close", [](ScriptContext&, const Args& a) -> std::string {
               UIGamePlayMain* ui = screen();
               if (!ui) return needScreen("gold-shop");
               if (a[0] == "open")
                   ui->OpenGoldPurchables();
               else if (a[0] == "close")
                   ui->CloseGoldPurchables();
               else
                   return "gold-shop needs open or close";
               return "";
           }});
    r.add({"shop-buy", 1, 1, "SERVICE", [](ScriptContext&, const Args& a) -> std::string {
               UIGamePlayMain* ui = screen();
               if (!ui) return needScreen("shop-buy");
               PurchaseForGold p{};
               if (!purchaseFromName(a[0], p)) return "shop-buy: no service " + a[0];
               for (const UIExtrasItem& item : ui->GoldShopItems)
                   if (item.PurchType == p) {
                       ui->RequestPurchaseForGold(item);
                       return "";
                   }
               return "shop-buy: the shop does not offer " + a[0];
           }});
    r.add({"daily-reward", 1, 1, "show|hide|claim", [](ScriptContext&, const Args& a) -> std::string {
               UIGamePlayMain* ui = screen();
               if (!ui) return needScreen("daily-reward");
               if (a[0] == "show")
                   ui->ShowDailyRewardsWindow();
               else if (a[0] == "hide")
                   ui->HideDailyRewardsWindow();
               else if (a[0] == "claim")
                   ui->ClaimReward();
               else
                   return "daily-reward needs show, hide or claim";
               return "";
           }});
    r.add({"free-gold", 0, 0, "", [](ScriptContext&, const Args&) -> std::string {
               UIGamePlayMain* ui = screen();
               if (!ui) return needScreen("free-gold");
               ui->TryRewardedAdForFreeGold();
               return "";
           }});
    r.add({"sleep-window", 0, 0, "", [](ScriptContext&, const Args&) -> std::string {
               UIGamePlayMain* ui = screen();
               if (!ui) return needScreen("sleep-window");
               ui->ShowSleepingWindow();
               return "";
           }});
    r.add({"sleep-slider", 1, 1, "FRACTION", [](ScriptContext&, const Args& a) -> std::string {
               UIGamePlayMain* ui = screen();
               if (!ui) return needScreen("sleep-slider");
               float f = 0.f;
               std::string e;
               if (!argFloat(a[0], f, e) || f < 0.f || f > 1.f)
                   return "sleep-slider needs a value from 0 to 1";
               ui->SleepingTimeSlider.value = f;
               ui->OnSleepingTimeSliderChanged(f);
               return "";
           }});
    r.add({"sleep-pay", 1, 1, "gold|advert", [](ScriptContext&, const Args& a) -> std::string {
               UIGamePlayMain* ui = screen();
               if (!ui) return needScreen("sleep-pay");
               if (a[0] != "gold" && a[0] != "advert") return "sleep-pay needs gold or advert";
               ui->RequestSleep(a[0] == "gold" ? 0 : 1);
               return "";
           }});
    r.add({"revoke-death", 1, 1, "yes|no", [](ScriptContext&, const Args& a) -> std::string {
               UIGamePlayMain* ui = screen();
               if (!ui) return needScreen("revoke-death");
               if (!ui->RevokeDeathWindow.active) return "revoke-death: the revoke window is not open";
               if (a[0] == "yes")
                   ui->OnRevokeDeath_Response_Yes();
               else if (a[0] == "no")
                   ui->OnRevokeDeath_Response_No();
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
               if (!ui->WindowHelpTopics.active) {
                   DefaultButtonHandler h;
                   h.BtnType = ButtonType::HelpTopics;
                   h.OnClicked();
                   ui->ShowHelpTopicsWindow();
               }
               ui->OnHelpTopicChanged(i);
               return "";
           }});
    r.add({"shark-bite", 0, 1, "[COUNT]", [](ScriptContext&, const Args& a) -> std::string {
               PlayerLifeFunctionsSystem* life = PlayerLifeFunctionsSystem::Singleton;
               if (!life) return "shark-bite: there is no player";
               int n = 1;
               std::string e;
               if (!a.empty() && (!argInt(a[0], n, e) || n < 1 || n > 100))
                   return "shark-bite needs a count from 1 to 100";
               // As the shark's bite: the damage flash, the hurt sound, and death at zero health.
               for (int i = 0; i < n; ++i)
                   life->onSharkDamage();
               return "";
           }});
    r.add({"window", 2, 2, "controls|credits|steering show|hide",
           [](ScriptContext&, const Args& a) -> std::string {
               UIGamePlayMain* ui = screen();
               if (!ui) return needScreen("window");
               const bool show = a[1] == "show";
               if (!show && a[1] != "hide") return "window needs show or hide";
               if (a[0] == "controls")
                   show ? ui->ShowControlWindow() : ui->HideControlWindow();
               else if (a[0] == "credits")
                   show ? ui->CREDITS_ShowCreditWindow() : ui->CREDITS_HideCreditsWindow();
               else if (a[0] == "steering" && !show)
                   ui->HideSteeringInfoScreen();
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
        Json& u = root["ui"];
        Json w = Json::object();
        const std::pair<const char*, const UIPanel*> windows[] = {
            {"Overlay_Menu", &ui->Overlay_Menu},
            {"WindowMain", &ui->WindowMain},
            {"WindowNewGame", &ui->WindowNewGame},
            {"WindowGameList", &ui->WindowGameList},
            {"LocalMapInfoColumn", &ui->LocalMapInfoColumn},
            {"OptionsWin", &ui->OptionsWin},
            {"WindowHelpTopics", &ui->WindowHelpTopics},
            {"MapLoadingScreen", &ui->MapLoadingScreen},
            {"ResumeBtn", &ui->ResumeBtn},
            {"Btn_Back", &ui->Btn_Back},
            {"MultiplayerButton", &ui->MultiplayerButton},
            {"Hud", &ui->Hud},
            {"RevokeDeathWindow", &ui->RevokeDeathWindow},
            {"SleepingWindow", &ui->SleepingWindow},
            {"Window_GoldPurchables", &ui->Window_GoldPurchables},
            {"DailyRewardWindow", &ui->DailyRewardWindow},
            {"ControlsWindow", &ui->ControlsWindow},
            {"CredtisWindow", &ui->CredtisWindow},
            {"SteeringInfoScreen", &ui->SteeringInfoScreen},
        };
        for (const auto& [name, p] : windows)
            w.set(name, Json(p->active));
        u.set("windows", std::move(w));

        Json h = Json::object();
        h.set("gold", Json(ui->GoldAmountLabel.text));
        h.set("food", Json(ui->FillFood.fillAmount));
        h.set("health", Json(ui->FillHeart.fillAmount));
        h.set("drink", Json(ui->FillDrink.fillAmount));
        Json low = Json::array();
        if (ui->lowHealth) low.push(Json("health"));
        if (ui->lowFood) low.push(Json("food"));
        if (ui->lowDrink) low.push(Json("drink"));
        h.set("lowStats", std::move(low));
        h.set("useButton", Json(ui->UseBtn.active));
        h.set("buildButtons", Json(ui->NextItemBtn.active));
        h.set("placingRotateButton", Json(ui->ItemEditingRotButton.active));
        h.set("joystick", Json(ui->JoystickSystem.active));
        h.set("arrows", Json(ui->ArrayControlSystem.active));
        h.set("fracCircle", Json(ui->FracCircle.fillAmount));
        u.set("hud", std::move(h));

        Json maps = Json::array();
        for (const DefaultButtonHandler& e : ui->ScrollView_GameList)
            maps.push(Json(e.Txt.text));
        u.set("mapList", std::move(maps));
        u.set("selectedMap", Json(ui->LocalMapName.text));
        u.set("mapPreview", Json(ui->mapPreviewTex.active));
        u.set("menuMode", Json(ui->IsGameMenuMode ? "playing" : "menu"));
        Json daily = Json::array();
        for (size_t i = 0; i < ui->DailyRewards.size(); ++i) {
            const DailyRewardItem& d = ui->DailyRewards[i];
            Json e = Json::object();
            e.set("day", Json(d.TxtDay.text));
            e.set("amount", Json(d.TxtAmount.text));
            e.set("claimed", Json(d.Checkmark.active));
            e.set("today", Json(static_cast<int>(i) == ui->TodayDailyRewardItem));
            e.set("alpha", Json(d.groupAlpha));
            daily.push(std::move(e));
        }
        u.set("dailyRewards", std::move(daily));
        u.set("claimable", Json(ui->ClaimRwrd.interactable));
        u.set("sleep", Json(ui->SleepingTxtTime.text + " " + ui->SleepingTxtPriceGold.text));
        u.set("helpTopic", Json(ui->HelpTopicDesc.text));
    });
}
