/*
 * Supplies the text of the help window, either from a fixed table of topics or, for the controls
 * topic, built from the player's current bindings. Choosing a drop-down entry goes through
 * OnHelpTopicChanged, which finds table texts by position, while GetTextForHelpTopics finds them
 * by topic. Table texts are stored untranslated and pass through tr at each lookup, so they come
 * out in the language active then. A single space stands for no text.
 */
#include "screens/HelpWindow.h"

#include "engine/Engine.h"
#include "engine/Tr.h"
#include "player/KeyMap.h"
#include "screens/ControlsWindow.h"

// The fifteen help texts, in the drop-down's order (index 1 is the first topic).
namespace {
// Position matters as well as topic: inserting an entry in the middle shifts what later drop-down
// indices show, though lookups by topic still find the right text.
struct HelpEntry {
    HelpWindow::HelpTopics topic;
    // Marked with N_ for the translators but kept in the source language; whoever reads it has to
    // call tr.
    const char* text;
};

// Drop-down index i + 1 shows kHelp[i].
const HelpEntry kHelp[] = {
    {HelpWindow::HelpTopics::GettingStarted,
     N_("钩子是你在游戏开始时唯一拥有的物品。\n用它来捕捉漂浮在海洋中的其他物品。\n不要进入水中，因为鲨鱼会攻"
        "击"
        "并杀死你。\n你应该专注于收集物品，所以你可以制作东西。\n首先制作空杯子和净水器以获得可饮用的水。然后"
        "制"
        "作钓鱼竿和炊具，以便获得更好的食物。\n之后你可以尝试种植土豆和棕榈树或扩大木筏。")},
    {HelpWindow::HelpTopics::AboutShark,
     N_("鲨鱼非常具有攻击性和危险性，因此您应始终避免在水中游泳。 "
        "在最坏的情况下，您总是可以尝试使用近战武器（例如长矛、斧头或撬棍）将其吓跑。 "
        "鲨鱼也怕火，所以制造火炬可能是个好主意。 但不要太冒险，因为当鲨鱼杀死你时，你可能会丢失所有物品！")},
    {HelpWindow::HelpTopics::AboutItems,
     N_("我们的游戏中有很多道具。 我们还将在下一次更新中添加更多道具，敬请期待。 "
        "物品可以从海洋中掠夺或制作。 "
        "当然，您也可以在我们的商店购买任何您想要的东西。 有些物品具有特殊功能，例如只有鱼竿可以用来捕鱼。 "
        "您可以通过阅读它们在游戏中的描述来了解有关道具的更多信息。")},
    {HelpWindow::HelpTopics::AboutInventory,
     N_("在库存中，您可以找到您当前拥有的物品。 您可以点击它们来装备它们或将它们拖到屏幕底部的快速访问栏。 "
        "您必须在使用前装备该物品。 请记住，您死后会丢失所有物品。")},
    {HelpWindow::HelpTopics::Crafting,
     N_("制作是用其他物品制作物品的过程。 例如，您可以用树叶制作绳索，或者用绳索和木板制作钓鱼竿。 "
        "如果您有足够的资金，您只能制作新物品。 手工位于手工菜单中。")},
    {HelpWindow::HelpTopics::ItemShop,
     N_("您还需要一些物品吗？ 您想快速获得它们吗？ 在我们的商店里是可能的！ "
        "您可以在那里用我们的金币购买任何您想要的东西，并快速扩展您的木筏！")},
    {HelpWindow::HelpTopics::Gold,
     N_("黄金是我们游戏中唯一的货币。 您可以在我们的商店购买黄金，有时也可以从盒子和桶中查看。 "
        "黄金非常珍贵，因为您可以在我们的商店兑换任意其他物品！ 只有黄金才能让您的木筏梦想成真！")},
    {HelpWindow::HelpTopics::AboutHealing,
     N_("你可以通过吃食物和喝纯净水来治愈自己。 你不能喝直接取自海洋的盐水。 "
        "还要记住，最好在吃饭前煮熟食物，因为煮熟的食物会让你更健康。")},
    {HelpWindow::HelpTopics::AboutWater,
     N_("水对您的生存非常重要。 不喝你会死的。\n为了得到水，你必须用一些废料制作马克杯。 "
        "从海洋中收集废料，然后使用手工菜单制作马克杯。 然后你应该用盐水填充它 - "
        "只需装备马克杯，去看看海洋并按使用。 现在你会得到盐水杯。 "
        "盐水必须在饮用前进行净化，这样才可以饮用。 "
        "你必须制作和建造一个净水器。 净水器建成后，配备盐水杯，然后按使用。 "
        "净水器将开始净化盐水，你可以很容易地观察到，因为火是可见的。 等到它完成后，在净化器上方的 3D "
        "视图中按下大按钮以收集可饮用的水杯。 之后，您可以装备它并使用 USE 按钮饮用。")},
    {HelpWindow::HelpTopics::AboutFood,
     N_("食物对您的生存非常重要。 "
        "如果你不吃东西你就会死。\n你可以在桶里找到食物并创造（土豆）或从海洋中获取食物（鱼）。\n你需要制作钓"
        "鱼"
        "竿才能钓到鱼。\n还要记住它是 最好在吃饭前煮熟食物，因为煮熟的食物会让你更健康。 "
        "您可以使用电饭煲烹饪食物。 您可以在手工菜单中构建炊具，然后选择它并按 USE 将其放置在木筏上。 "
        "之后，只需选择您要烹饪的道具，前往 Cooker 并按 USE 开始烹饪。 等到它准备好，然后按 3D "
        "视图中的大按钮来拾取熟食。")},
    {HelpWindow::HelpTopics::AboutBuilding,
     N_("首先你应该制作锤子。 锤子是您扩展木筏所需的唯一物品。 "
        "然后装备锤子并使用控制按钮在可构建物之间切换。 "
        "箭头按钮允许您浏览可用对象，旋转按钮允许您更改对象的方向。 "
        "如果您有足够的物品来构建新对象，则新对象将显示为绿色，否则将显示为红色。 "
        "您可以建造地板、墙壁、窗户、栏杆、楼梯和物品收集器。 请记住，您始终可以使用 Axe "
        "销毁错误放置的对象。")},
    {HelpWindow::HelpTopics::AboutHook,
     N_("钩子对于从海洋中获取物品非常有用。 你不能只是进入水中，因为鲨鱼会攻击并杀死你。 "
        "你应该用钩子抓住漂浮的东西，比如树叶、木头、废料、桶和盒子。 请记住，按住 USE "
        "按钮的时间越长，钩子移动的距离就越远。")},
    {HelpWindow::HelpTopics::AboutCatchingNet,
     N_("首先，您应该制作和装备锤子。 然后您可以在可构建物之间循环，其中之一是物品捕捉网。 "
        "物品捕捉网会自动捕捉每一个通过槽的物品，以便您以后轻松收集。 "
        "这非常有用，尤其是在游戏的后期阶段，因此您可以非常快速地扩展您的木筏。")},
    {HelpWindow::HelpTopics::AboutPotatoes,
     N_("土豆有时装在盒子和桶里，但你也可以自己收获。 首先，您需要制作种子盆，然后将其放在木筏上。 "
        "装备好马铃薯后，前往种子箱，查看并按下鼠标左键。 您应该会收到您已种植马铃薯的通知。 "
        "您最多可以在单个种子箱中种植 3 个土豆。 "
        "现在耐心等待，它们会随着时间的推移而生长，当它们准备好时你就可以收获它们。")},
    {HelpWindow::HelpTopics::AboutPalms,
     N_("棕榈树，如马铃薯，也可以种植和收获。 您需要在盒子或桶中找到棕榈种子，然后制作棕榈盒子。 "
        "之后，只需装备种子并在棕榈盒上使用它们。 耐心等待树木生长。 "
        "然后你应该制作一把斧头并用它来收割树木。 "
        "这样你会得到很多木板。")},
};
}  // namespace

// Builds the keyboard and mouse section first, then the controller section, with a blank line
// between them. Names come from ControlsWindow, so the help and the controls window word actions
// and keys alike.
std::string HelpWindow::ControlsHelpText(const Prefs& prefs) {
    // Each line is "「what」：key", one shape for every binding, so that each piece is translated
    // on its own.
    auto line = [](const std::string& what, const std::string& key) {
        return tr("「{action}」：{key}", {{"action", what}, {"key", key}}) + "\n";
    };
    std::string t = std::string(tr("键盘和鼠标")) + "\n";
    // The default map only gives the set and order of the actions; the key itself is read from
    // prefs, so a rebound action shows its new key. Developer actions are left out.
    for (const controls::KeyBinding& b : controls::defaultKeyMap())
        if (!controls::isDevAction(b.action))
            t += line(ControlsWindow::ActionLabel(b.action),
                      ControlsWindow::KeyDisplayName(controls::boundCode(prefs, b.action)));
    t += line(tr("环顾四周"), tr("鼠标"));
    // Esc and F11 are written out because the game keeps them for itself and they cannot be
    // rebound.
    t += line(ControlsWindow::ActionLabel(InputAction::Menu), "Esc");
    t += line(tr("全屏"), "F11");
    t += "\n" + std::string(tr("手柄")) + "\n";
    t += line(tr("移动"), tr("左摇杆"));
    t += line(tr("环顾四周"), tr("右摇杆"));
    // The trigger actions come from constants instead of prefs, unlike the buttons in the loop
    // below, which show the player's own choice.
    t += line(ControlsWindow::ActionLabel(controls::kRightTriggerAction), tr("右扳机"));
    t += line(ControlsWindow::ActionLabel(controls::kLeftTriggerAction), tr("左扳机"));
    for (const controls::PadBinding& b : controls::padButtonMap())
        t += line(ControlsWindow::ActionLabel(b.action),
                  ControlsWindow::PadButtonDisplayName(controls::boundPadButton(prefs, b.action)));
    t += line(ControlsWindow::ActionLabel(InputAction::Menu),
              ControlsWindow::PadButtonDisplayName(static_cast<int>(controls::PadButton::Start)));
    t += "\n" + std::string(tr("在「选项」的「按键设置」里可以更改按键。"));
    return t;
}

void HelpWindow::ShowHelpTopicsWindow() {
    WindowHelpTopics.active = true;
    // Bindings may have changed since this topic was last shown, so its text is built again on
    // opening. Other topics keep the text made when they were chosen.
    if (HelpTopicsDropdown.value == kControlsTopicIndex) OnHelpTopicChanged(kControlsTopicIndex);
}

void HelpWindow::HideHelpTopicsWindow() {
    WindowHelpTopics.active = false;
}

void HelpWindow::OnHelpTopicChanged(int id) {
    // Stored here too, so a call from code also moves the drop-down, and ShowHelpTopicsWindow can
    // later tell which topic is selected.
    HelpTopicsDropdown.value = id;
    // Tested before the table range because this text has no table entry; should the index ever
    // fall inside the range, the entry at that position could not be reached from the drop-down.
    if (id == kControlsTopicIndex) {
        HelpTopicDesc.text = GetTextForHelpTopics(HelpTopics::Controls);
        return;
    }
    // Index 0 is the drop-down's prompt; anything outside the list shows a blank line too.
    constexpr int kCount = static_cast<int>(sizeof kHelp / sizeof kHelp[0]);
    // Index 1 reads kHelp[0] and index 15 reads kHelp[14], the last entry. The bound follows the
    // table's size, so it grows with added entries.
    HelpTopicDesc.text = id >= 1 && id <= kCount ? tr(kHelp[id - 1].text) : " ";
}

// The controls topic needs a running engine for its prefs and gives the blank text without one. A
// topic missing from the table ends in the same blank.
std::string HelpWindow::GetTextForHelpTopics(HelpTopics topic) {
    if (topic == HelpTopics::Controls) {
        const Engine* e = Engine::current();
        return e ? ControlsHelpText(e->prefs) : " ";
    }
    for (const HelpEntry& e : kHelp)
        if (e.topic == topic) return tr(e.text);
    return " ";
}
