// Script commands and the dump of the inventory screens: the quick bar, the inventory pages,
// crafting, the build-requirements panel, the item shop and the chest's moving-items window.
// Each command presses the same button or makes the same pointer moves a player would.
#include <cmath>
#include <string>
#include <vector>

#include "screens/UIInventory.h"
#include "screens/UINewItemQueue.h"
#include "session/AreaCommands.h"
#include "session/Dump.h"
#include "session/GameSession.h"
#include "session/Script.h"

namespace {

using Args = std::vector<std::string>;

// The shared error for a missing UIInventory singleton, prefixed with the command's name so the
// script's author sees which line failed.
std::string needScreen(const std::string& cmd) {
    return cmd + ": there are no inventory screens";
}

// A window's open / close / toggle argument.
std::string openClose(const std::string& cmd, const std::string& arg, void (UIInventory::*open)(),
                      void (UIInventory::*close)(), void (UIInventory::*toggle)()) {
    // The three member pointers let one function serve the inventory, crafting and shop commands.
    // The argument is matched exactly, and opening an open window is passed on to the screen's own
    // handler.
    UIInventory* ui = UIInventory::Singleton;
    if (!ui) return needScreen(cmd);
    if (arg == "open")
        (ui->*open)();
    else if (arg == "close")
        (ui->*close)();
    else if (arg == "toggle")
        (ui->*toggle)();
    else
        return cmd + " needs open, close or toggle";
    return "";
}

// The widgets of a window by its script name.
UIInventory::Widgets* widgetsOf(UIInventory& ui, const std::string& w) {
    // Returns the live list, not a copy, or null for an unknown name. "right" is the chest's side
    // of the moving-items window and "left" the player's: to-chest below calls the move to the
    // right.
    if (w == "quickbar") return &ui.QuickInventoryItems;
    if (w == "inventory") return &ui.InventoryItems;
    if (w == "craft") return &ui.CraftableItems;
    if (w == "shop") return &ui.BuyableItems;
    if (w == "left") return &ui.MovingItemsLefts;
    if (w == "right") return &ui.MovingItemsRights;
    return nullptr;
}

// A widget by list index, or the first one holding the named item kind.
ItemInfoBox* findWidget(UIInventory::Widgets& list, const std::string& which, std::string& err) {
    // A number is tried first and anything else is taken as an item name, so a failed parse is no
    // error here and its message is dropped. The returned pointer still belongs to the list and
    // should not be kept after the command.
    int i = 0;
    std::string ignored;
    if (argInt(which, i, ignored)) {
        // Indices start at 0: with five widgets shown, 0 to 4 are valid and 5 or -1 gives the
        // error.
        if (i < 0 || i >= static_cast<int>(list.size())) {
            err = "there is no widget " + which + " (" + std::to_string(list.size()) + " shown)";
            return nullptr;
        }
        return list[static_cast<size_t>(i)].get();
    }
    const auto t = itemTypeFromName(which);
    if (!t) {
        err = "no item kind " + which;
        return nullptr;
    }
    // When several widgets hold the same kind the first one wins; the others can be reached only
    // by index.
    for (auto& w : list)
        if (w->HoldingItemType == *t) return w.get();
    err = "no widget shows " + which;
    return nullptr;
}

// Halfway between the corners: a box from (100, 0) to (190, 90) has its centre at (145, 45).
Vec2 centreOf(const UIRect& r) {
    return (r.min + r.max) * 0.5f;
}

// Without a window nothing lays the quick bar out; give its slots a row of boxes so that drops
// can be aimed the same way.
void layOutQuickBarIfUndrawn(UIInventory& ui) {
    // One slot with a width above zero is enough to count as drawn, and then nothing is touched,
    // so real layout is never overwritten.
    bool drawn = false;
    for (const auto& w : ui.QuickInventoryItems)
        drawn = drawn || w->rect.max.x > w->rect.min.x;
    if (drawn) return;
    // Boxes 90 wide at steps of 100 leave a gap of 10, so no two overlap: slot 0 covers 0 to 90,
    // and slot 2 covers 200 to 290 with its centre at (245, 45).
    for (size_t i = 0; i < ui.QuickInventoryItems.size(); ++i) {
        const float x = 100.f * static_cast<float>(i);
        ui.QuickInventoryItems[i]->rect = {{x, 0.f}, {x + 90.f, 90.f}};
    }
}

// Turns a background colour into a word that a check can compare. Each channel may be off by less
// than 0.001, which absorbs float rounding, and the first match wins. Alpha is ignored here
// because widgetJson writes it separately as "bgAlpha".
const char* colourName(const Vec4& c) {
    auto near = [&](const Vec4& k) {
        return std::fabs(c.x - k.x) < 1e-3f && std::fabs(c.y - k.y) < 1e-3f && std::fabs(c.z - k.z) < 1e-3f;
    };
    if (near(ItemInfoBox::kHighlight)) return "highlight";
    if (near(ItemInfoBox::kRed)) return "red";
    if (near(ItemInfoBox::kGreen)) return "green";
    if (near(ItemInfoBox::kWhite)) return "white";
    return "other";
}

Json widgetJson(const ItemInfoBox& w) {
    Json o = Json::object();
    o.set("type", Json(itemTypeName(w.HoldingItemType)));
    o.set("name", Json(w.Name.text));
    o.set("num", Json(w.Num.text));
    o.set("icon", Json(w.icon));
    o.set("bg", Json(colourName(w.BgImg.color)));
    o.set("bgAlpha", Json(w.BgImg.color.w));
    // Written only when it differs from the normal value, as is "hands" below; a reader has to
    // take a missing "alpha" as 1 and a missing "hands" as false.
    if (w.groupAlpha != 1.f) o.set("alpha", Json(w.groupAlpha));
    if (w.areQuickInvHands) o.set("hands", Json(true));
    return o;
}

// Keeps the order of the list, so a position in the dumped array is the index tap-item takes for
// the same window.
Json widgetsJson(const UIInventory::Widgets& list) {
    Json a = Json::array();
    for (const auto& w : list)
        a.push(widgetJson(*w));
    return a;
}

// "+", "-" or typed text for an amount field.
std::string amount(const std::string& cmd, const std::string& arg, void (UIInventory::*plus)(),
                   void (UIInventory::*minus)(), void (UIInventory::*typed)(const std::string&)) {
    // Anything but "+" and "-" goes unparsed to the handler for typed text, just as a player could
    // type it; judging the text is left to the screen, so no script error comes from it.
    UIInventory* ui = UIInventory::Singleton;
    if (!ui) return needScreen(cmd);
    if (arg == "+")
        (ui->*plus)();
    else if (arg == "-")
        (ui->*minus)();
    else
        (ui->*typed)(arg);
    return "";
}

}  // namespace

void registerInventoryCommands(ScriptRegistry& r) {
    // The command only names the three handlers of its window; crafting and item-shop below do the
    // same, and openClose does the work and the checks.
    r.add({"inventory", 1, 1, "open|close|toggle", [](ScriptContext&, const Args& a) {
               return openClose("inventory", a[0], &UIInventory::ShowInventory, &UIInventory::HideInventory,
                                &UIInventory::ToggleInventoryShow);
           }});
    r.add({"crafting", 1, 1, "open|close|toggle", [](ScriptContext&, const Args& a) {
               return openClose("crafting", a[0], &UIInventory::OpenCraftWindow,
                                &UIInventory::CloseCraftWindow, &UIInventory::ToggleCraftShow);
           }});
    r.add({"item-shop", 1, 1, "open|close|toggle", [](ScriptContext&, const Args& a) {
               return openClose("item-shop", a[0], &UIInventory::ShowItemShop, &UIInventory::HideItemShop,
                                &UIInventory::ToggleItemShop);
           }});
    r.add({"close-windows", 0, 0, "", [](ScriptContext&, const Args&) -> std::string {
               UIInventory* ui = UIInventory::Singleton;
               if (!ui) return needScreen("close-windows");
               // Goes through the close button's handler, so it takes the same path as a player's
               // tap.
               ui->Clicked_CloseInvWindows();
               return "";
           }});
    // "next" and "back" act like the buttons: when the button is not interactable the command does
    // nothing and still succeeds. A number goes straight to SetInventoryPage without asking the
    // buttons.
    r.add({"inventory-page", 1, 1, "next|back|N", [](ScriptContext&, const Args& a) -> std::string {
               UIInventory* ui = UIInventory::Singleton;
               if (!ui) return needScreen("inventory-page");
               if (a[0] == "next") {
                   if (ui->NextPage.interactable) ui->NextInventoryPage();
               } else if (a[0] == "back") {
                   if (ui->BackPage.interactable) ui->BackInventoryPage();
               } else {
                   int n = 0;
                   std::string e;
                   // Far more pages than kinds of items; a bigger number only overflows.
                   if (!argIntIn(a[0], 0, 100000, n, e))
                       return "inventory-page needs next, back or a page number; " + e;
                   ui->SetInventoryPage(n);
               }
               return "";
           }});
    // Finds the window's list, then the widget in it, then presses it. Each step has its own error
    // text, so an unknown window can be told from an unknown item or an index out of range.
    r.add({"tap-item", 2, 2, "quickbar|inventory|craft|shop|left|right INDEX|ITEM",
           [](ScriptContext&, const Args& a) -> std::string {
               UIInventory* ui = UIInventory::Singleton;
               if (!ui) return needScreen("tap-item");
               // Comes before the search, so that the screens have been started by the time their
               // lists are read.
               ui->ensureStarted();
               UIInventory::Widgets* list = widgetsOf(*ui, a[0]);
               if (!list) return "tap-item: no window " + a[0];
               std::string e;
               ItemInfoBox* w = findWidget(*list, a[1], e);
               if (!w) return "tap-item " + a[0] + ": " + e;
               // A tap is the whole sequence of press, release and click, in the order a pointer
               // produces it; handlers that react to the press alone run too.
               w->OnPointerDown();
               w->OnPointerUp();
               w->OnClicked();
               return "";
           }});
    // Plays a whole drag from the inventory window to a quick-bar slot. The source may be an index
    // or an item kind, but the slot must be an index.
    r.add({"drag-to-quickbar", 2, 2, "INDEX|ITEM SLOT", [](ScriptContext&, const Args& a) -> std::string {
               UIInventory* ui = UIInventory::Singleton;
               if (!ui) return needScreen("drag-to-quickbar");
               std::string e;
               ItemInfoBox* src = findWidget(ui->InventoryItems, a[0], e);
               if (!src) return "drag-to-quickbar: the inventory window: " + e;
               int slot = 0;
               // Covers text that is no number, negative numbers and slots past the end, all with
               // one message; the cast to size_t below relies on it.
               if (!argInt(a[1], slot, e) || slot < 0 ||
                   slot >= static_cast<int>(ui->QuickInventoryItems.size()))
                   return "drag-to-quickbar: no quick-bar slot " + a[1];
               // Must run before the centres are taken, or undrawn slots would have empty boxes
               // and the drop could not be aimed at one of them.
               layOutQuickBarIfUndrawn(*ui);
               ItemInfoBox* target = ui->QuickInventoryItems[static_cast<size_t>(slot)].get();
               const Vec2 from = centreOf(src->rect), to = centreOf(target->rect);
               src->OnPointerDown();
               // The drag starts at the source and passes the halfway point before it reaches the
               // target, so the widget sees movement and not a single jump: from (0, 0) to (200,
               // 100) it stops at (100, 50).
               src->OnBeginDrag(from);
               src->OnDrag((from + to) * 0.5f);
               // The pointer enters the target before the button is released, because a drop needs
               // to know which slot it is over. Leaving the target comes last, after the drag has
               // ended, so that the slot does not stay hovered for the next command.
               target->OnPointerOver();
               src->OnDrag(to);
               src->OnPointerUp();
               src->OnEndDrag(to);
               target->OnPointerOverLeft();
               return "";
           }});
    // Passes the shop's three amount handlers to the same helper that move-items uses.
    r.add({"item-shop-amount", 1, 1, "+|-|TEXT", [](ScriptContext&, const Args& a) {
               return amount("item-shop-amount", a[0], &UIInventory::ItemShopIncreseAmount,
                             &UIInventory::ItemShopDecreseAmount, &UIInventory::OnItemAmountChangedFromUI);
           }});
    r.add({"item-shop-buy", 0, 0, "", [](ScriptContext&, const Args&) -> std::string {
               UIInventory* ui = UIInventory::Singleton;
               if (!ui) return needScreen("item-shop-buy");
               // Takes no item or amount; the purchase uses what the shop window holds, so a
               // script picks those first with tap-item shop and item-shop-amount.
               ui->RequestBuyActualBuyableItem();
               return "";
           }});
    // Between one and two arguments are allowed because only "amount" has a second one; the body
    // enforces which form goes with which word.
    r.add({"move-items", 1, 2, "amount +|-|TEXT | to-chest | to-inventory | close",
           [](ScriptContext&, const Args& a) -> std::string {
               UIInventory* ui = UIInventory::Singleton;
               if (!ui) return needScreen("move-items");
               // Handled first and returned from, so that the code after it can insist on a single
               // argument.
               if (a[0] == "amount") {
                   if (a.size() < 2) return "move-items amount needs +, - or a text";
                   return amount("move-items", a[1], &UIInventory::MovingItems_IncreseAmount,
                                 &UIInventory::MovingItems_DecreseAmount,
                                 &UIInventory::MovingItems_OnItemAmountChangedFromUI);
               }
               // Without this test "move-items to-chest 5" would run and silently ignore the 5.
               if (a.size() != 1) return "move-items " + a[0] + " takes no further argument";
               if (a[0] == "to-chest")
                   ui->MovingItems_Clicked_MoveToRight();
               else if (a[0] == "to-inventory")
                   ui->MovingItems_Clicked_MoveToLeft();
               else if (a[0] == "close")
                   ui->CloseMovingItemsWindow();
               else
                   return "move-items needs amount, to-chest, to-inventory or close";
               return "";
           }});
    r.add({"craft", 1, 1, "ITEM", [](ScriptContext&, const Args& a) -> std::string {
               UIInventory* ui = UIInventory::Singleton;
               if (!ui) return needScreen("craft");
               // The name is checked before the recipes are searched, so a misspelt item and an
               // item without a recipe give different errors.
               const auto t = itemTypeFromName(a[0]);
               if (!t) return "craft: no item kind " + a[0];
               ui->ensureStarted();
               // Pick the recipe in the crafting window's list and press its craft button; a
               // refusal is the game's own notification, not a script error.
               for (auto& w : ui->CraftableItems)
                   if (w->HoldingItemType == *t) {
                       // The click selects the recipe, and the craft call works on the selected
                       // one, so the order matters. Returning straight after also means the loop
                       // does not go on over a list that the handlers may have changed.
                       w->OnClicked();
                       ui->CraftSelectedCraftableItem();
                       return "";
                   }
               // Reached only when no widget in the crafting list holds the kind; a recipe the
               // player cannot afford does not end up here.
               return "craft: the crafting window has no recipe for " + a[0];
           }});
}

void registerInventoryDump(DumpRegistry& r) {
    // One section that writes three top-level keys: "quickbar", "ui" and "inventoryUi". Looking up
    // any of them through buildKey therefore runs all of this.
    r.add("inventory-screens", [](GameSession&, Json& root) {
        UIInventory* ui = UIInventory::Singleton;
        if (!ui) return;
        // A short list of item kinds only; the full widgets of the same bar are under
        // "inventoryUi".
        Json q = Json::array();
        for (const auto& w : ui->GetQuickInvSlots())
            q.push(Json(itemTypeName(w->HoldingItemType)));
        root.set("quickbar", std::move(q));

        // Adds "windows" inside the "ui" object that registerCoreDump's section also fills, so
        // "ui" must be extended and not set anew.
        Json& windows = root["ui"]["windows"];
        // Each entry pairs the name used in the dump with the panel it reads; a window added to
        // the screens shows up only once it has a line here.
        const std::pair<const char*, const UIPanel*> panels[] = {
            {"WindowQuickInventory", &ui->WindowQuickInventory},
            {"WindowInventory", &ui->WindowInventory},
            {"InventorySelectedItemWindow", &ui->InventorySelectedItemWindow},
            {"CraftWindow", &ui->CraftWindow},
            {"CraftWindowSubwindowInfo", &ui->CraftWindowSubwindowInfo},
            {"Window_Buildable", &ui->Window_Buildable},
            {"WindowItemShop", &ui->WindowItemShop},
            {"WindowItemShopInfo", &ui->WindowItemShopInfo},
            {"MovingItemsWindow", &ui->MovingItemsWindow},
            {"ButtonCloseInventoryWindows", &ui->ButtonCloseInventoryWindows},
        };
        for (const auto& [name, p] : panels)
            windows.set(name, Json(p->active));

        Json o = Json::object();
        // The page as a number; "pageNum" is the text shown on the screen, so a check can compare
        // the two.
        o.set("page", Json(ui->page));
        o.set("pageNum", Json(ui->PageNum.text));
        // The same flags that inventory-page consults, so a dump tells in advance whether "back"
        // or "next" would do anything.
        o.set("backPage", Json(ui->BackPage.interactable));
        o.set("nextPage", Json(ui->NextPage.interactable));
        o.set("items", widgetsJson(ui->InventoryItems));
        o.set("quickbar", widgetsJson(ui->QuickInventoryItems));
        o.set("selectedName", Json(ui->InventorySelectedItemName.text));
        o.set("selectedDesc", Json(ui->InventorySelectedItemDesc.text));
        // A static flag shared by all item boxes, not a property of one window.
        o.set("dragging", Json(ItemInfoBox::IsDraggingAnyItem));
        o.set("importantWindow", Json(ui->IsAnyImportantWindowOpen()));

        // Each sub-object is built on its own and then moved into the main one, after which the
        // local variable must not be used again.
        Json craft = Json::object();
        craft.set("selected", Json(itemTypeName(ui->SelectedCraftableItem)));
        craft.set("info", Json(ui->CraftableItemInfo.text));
        craft.set("desc", Json(ui->CraftableItemDesc.text));
        craft.set("recipes", widgetsJson(ui->CraftableItems));
        // The ingredients of the selected recipe, not of all recipes.
        craft.set("requirements", widgetsJson(ui->RequiredItemsToCraftList));
        o.set("crafting", std::move(craft));

        // The panel showing what a raft element costs; it reuses the same widget format as the
        // crafting requirements.
        Json build = Json::object();
        build.set("title", Json(ui->Buidlable_Window_Building_Item_Name.text));
        build.set("requirements", widgetsJson(ui->Window_Buildable_Reqs));
        o.set("buildPanel", std::move(build));

        Json shop = Json::object();
        // Only the number of goods is written, not the goods themselves, unlike the other widget
        // lists.
        shop.set("count", Json(ui->BuyableItems.size()));
        shop.set("selected", Json(itemTypeName(ui->ItemShop_SelectedItemType)));
        shop.set("name", Json(ui->ItemShop_ItemName.text));
        shop.set("desc", Json(ui->ItemShop_ItemDesc.text));
        // The amount the shop holds as a number, while "field" is the text in the input box; they
        // are dumped separately because they are separate values.
        shop.set("amount", Json(ui->ItemShop_ItemAmount));
        shop.set("field", Json(ui->ItemShop_Amount.text));
        shop.set("price", Json(ui->ItemShop_GoldPrice));
        shop.set("goldText", Json(ui->ItemShop_GoldTxt.text));
        o.set("itemShop", std::move(shop));

        Json move = Json::object();
        move.set("amount", Json(ui->MovingItems_ItemAmount));
        move.set("field", Json(ui->MovingItems_AmountInput.text));
        // Left and right match the window names tap-item accepts, so an index read here can be
        // used there.
        move.set("left", widgetsJson(ui->MovingItemsLefts));
        move.set("right", widgetsJson(ui->MovingItemsRights));
        // The pointer is null until an item is picked, and "None" is written then. The explicit
        // string_view gives both branches of the conditional a common type.
        move.set("selected",
                 Json(ui->MovingItemsSelected ? itemTypeName(ui->MovingItemsSelected->HoldingItemType)
                                              : std::string_view("None")));
        o.set("movingItems", std::move(move));

        // Without the queue "newItems" is left out; a queue with no rows gives an empty array.
        if (const UINewItemQueue* nq = UINewItemQueue::Singleton) {
            Json rows = Json::array();
            for (const NewQueueItem* row : nq->column) {
                Json e = Json::object();
                e.set("name", Json(row->Name.text));
                e.set("num", Json(row->Num.text));
                // Shows how visible the row is at this moment, so a fading row can be told from a
                // fresh one.
                e.set("alpha", Json(row->alpha));
                rows.push(std::move(e));
            }
            o.set("newItems", std::move(rows));
        }
        // The finished object is moved into the root in one piece, so this section is the one that
        // decides the whole of "inventoryUi".
        root.set("inventoryUi", std::move(o));
    });
}
