/*
 * Fills the key and gamepad rows of the controls window and lets the player rebind one action at a
 * time. BeginRebind or BeginPadRebind records the device and action in waiting_; the next press
 * comes in through OnKeyPressed or OnPadButtonPressed, is stored in the engine's prefs or refused,
 * and finishWait ends the wait. The prefs hold the real bindings, and refreshRows reads them again
 * after a change to rebuild the texts. The press handlers return true when they have used up the
 * press, and TakeWaitEnded tells the caller afterwards that a wait is over.
 */
#include "screens/ControlsWindow.h"

#include "engine/Engine.h"
#include "engine/Tr.h"
#include "player/KeyMap.h"
#include "screens/DeveloperScreenshotKeys.h"
#include "screens/UIGamePlayMain.h"

namespace {

// Kept untranslated here and passed to tr at use, so that Retext can show the prompt in a newly
// chosen language.
const char* const kWaitKeyText = N_("按下新的按键（Esc 取消）");
const char* const kWaitPadText = N_("按下手柄上的新按钮（开始键取消）");
const char* const kWaitingBinding = "…";

bool shownOnThisRun(InputAction a) {
    // The developer keys exist only in a --dev run, which is when the picture keys are in the scene.
    return !controls::isDevAction(a) || scene().findObjectOfType<DeveloperScreenshotKeys>() != nullptr;
}

}  // namespace

std::string ControlsWindow::ActionLabel(InputAction a) {
    switch (a) {
        case InputAction::MoveForward:
            return tr("前进");
        case InputAction::MoveBack:
            return tr("后退");
        case InputAction::MoveLeft:
            return tr("向左");
        case InputAction::MoveRight:
            return tr("向右");
        case InputAction::Jump:
            return tr("跳");
        case InputAction::Use:
            return tr("使用");
        case InputAction::Rotate:
            return tr("旋转");
        case InputAction::PrevElement:
            return tr("上一个建筑");
        case InputAction::NextElement:
            return tr("下一个建筑");
        case InputAction::Inventory:
            return tr("库存");
        case InputAction::Crafting:
            return tr("制作");
        case InputAction::ItemShop:
            return tr("物品商店");
        case InputAction::Menu:
            return tr("菜单");
        // The number shown is the distance from QuickSlot1 plus one, so QuickSlot3 gives 3. The
        // six enumerators must therefore stay consecutive and in order.
        case InputAction::QuickSlot1:
        case InputAction::QuickSlot2:
        case InputAction::QuickSlot3:
        case InputAction::QuickSlot4:
        case InputAction::QuickSlot5:
        case InputAction::QuickSlot6:
            return tr("快捷栏 {n}",
                      {{"n", static_cast<int>(a) - static_cast<int>(InputAction::QuickSlot1) + 1}});
        case InputAction::DevScreenshot:
            return tr("截图");
        case InputAction::DevFreeze:
            return tr("定格");
        case InputAction::DevResume:
            return tr("继续");
        default:
            return std::string(inputActionName(a));
    }
}

// Mouse buttons share one code range with the keys, counted up from kMouseButtonBase, so a binding
// can hold either. Codes without a translated name here fall back to codeName.
std::string ControlsWindow::KeyDisplayName(int code) {
    switch (code) {
        case 44:
            return tr("空格");
        case controls::kMouseButtonBase + 1:
            return tr("鼠标左键");
        case controls::kMouseButtonBase + 2:
            return tr("鼠标中键");
        case controls::kMouseButtonBase + 3:
            return tr("鼠标右键");
        case controls::kMouseButtonBase + 4:
            return tr("鼠标侧键 1");
        case controls::kMouseButtonBase + 5:
            return tr("鼠标侧键 2");
        default:
            return controls::codeName(code);
    }
}

std::string ControlsWindow::PadButtonDisplayName(int button) {
    using controls::PadButton;
    // A number outside the listed buttons matches no case and gets the numbered label at the end,
    // so OnPadButtonPressed can name even a button it refuses.
    switch (static_cast<PadButton>(button)) {
        case PadButton::A:
            return "A";
        case PadButton::B:
            return "B";
        case PadButton::X:
            return "X";
        case PadButton::Y:
            return "Y";
        case PadButton::Back:
            return tr("返回键");
        case PadButton::Guide:
            return tr("主页键");
        case PadButton::Start:
            return tr("开始键");
        case PadButton::LeftStick:
            return tr("左摇杆按下");
        case PadButton::RightStick:
            return tr("右摇杆按下");
        case PadButton::LeftShoulder:
            return "LB";
        case PadButton::RightShoulder:
            return "RB";
        case PadButton::DpadUp:
            return tr("方向键上");
        case PadButton::DpadDown:
            return tr("方向键下");
        case PadButton::DpadLeft:
            return tr("方向键左");
        case PadButton::DpadRight:
            return tr("方向键右");
    }
    return tr("按钮 {n}", {{"n", button}});
}

bool ControlsWindow::IsShown() const {
    return screen_->menus.ControlsWindow.active;
}

void ControlsWindow::FillControlsWindow() {
    // A wait still open is dropped without setting waitEnded_. Clearing the rows makes the call
    // repeatable; their binding texts start empty and are filled by refreshRows at the end.
    waiting_.reset();
    StatusText.text.clear();
    KeyRows.clear();
    PadRows.clear();
    for (const controls::KeyBinding& b : controls::defaultKeyMap())
        if (shownOnThisRun(b.action)) KeyRows.push_back({b.action, ActionLabel(b.action), {}});
    for (const controls::PadBinding& b : controls::padButtonMap())
        PadRows.push_back({b.action, ActionLabel(b.action), {}});
    InvertYToggle.isOn = GetInvertY();
    refreshRows();
}

// Rewrites the labels in place from each row's action, so the rows and an open wait stay as they
// are.
void ControlsWindow::Retext() {
    for (Row& r : KeyRows)
        r.label = ActionLabel(r.action);
    for (Row& r : PadRows)
        r.label = ActionLabel(r.action);
    if (waiting_) StatusText.text = tr(waiting_->device == Device::Keys ? kWaitKeyText : kWaitPadText);
    refreshRows();
}

void ControlsWindow::refreshRows() {
    const Prefs& prefs = engine().prefs;
    // The waiting device counts as well as the action: an action can stand in both lists, and
    // matching by action alone would put the placeholder in both.
    const bool keys = waiting_ && waiting_->device == Device::Keys;
    const bool pad = waiting_ && waiting_->device == Device::Pad;
    for (Row& r : KeyRows)
        r.binding.text = keys && waiting_->action == r.action
                             ? kWaitingBinding
                             : KeyDisplayName(controls::boundCode(prefs, r.action));
    for (Row& r : PadRows)
        r.binding.text = pad && waiting_->action == r.action
                             ? kWaitingBinding
                             : PadButtonDisplayName(controls::boundPadButton(prefs, r.action));
}

std::optional<ControlsWindow::Device> ControlsWindow::WaitingDevice() const {
    if (!waiting_) return std::nullopt;
    return waiting_->device;
}

std::optional<InputAction> ControlsWindow::WaitingAction() const {
    if (!waiting_) return std::nullopt;
    return waiting_->action;
}

void ControlsWindow::BeginRebind(InputAction a) {
    // Overwrites a wait already open for either device, so at most one row is waiting.
    waiting_ = Waiting{Device::Keys, a};
    StatusText.text = tr(kWaitKeyText);
    refreshRows();
}

void ControlsWindow::BeginPadRebind(InputAction a) {
    waiting_ = Waiting{Device::Pad, a};
    StatusText.text = tr(kWaitPadText);
    refreshRows();
}

void ControlsWindow::finishWait() {
    // The reset comes before refreshRows, or the row would go on showing the ellipsis. StatusText
    // is left alone because the callers have already put their result there.
    waiting_.reset();
    waitEnded_ = true;
    refreshRows();
}

void ControlsWindow::CancelRebind() {
    // Without an open wait nothing changes, so a needless call neither wipes the last message nor
    // sets waitEnded_.
    if (!waiting_) return;
    StatusText.text.clear();
    finishWait();
}

bool ControlsWindow::OnKeyPressed(int code) {
    // Esc is left to the game's Esc, which ends the wait as it closes whatever is in front.
    if (!waiting_ || waiting_->device != Device::Keys || code == controls::kEscapeScancode) return false;
    Prefs& prefs = engine().prefs;
    const InputAction a = waiting_->action;
    // A refused key ends the wait too and leaves the binding as it was; the press still counts as
    // used.
    if (controls::isReservedKey(code) || !controls::validCode(code)) {
        StatusText.text = tr("「{key}」有固定用途，不能绑定", {{"key", KeyDisplayName(code)}});
        finishWait();
        return true;
    }
    // Read before anything is rebound, since this is the key handed to the other action.
    const int old = controls::boundCode(prefs, a);
    // Another action of the same group with that key takes this one's old key.
    std::string swappedWith;
    // With Jump on key A and Use on key B, pressing B for Jump gives Use A and then Jump B.
    // Pressing the key the action already has swaps nothing.
    if (code != old)
        for (InputAction other : controls::actionsForCode(prefs, code)) {
            // Developer and player actions may share a key, so a clash across the two groups is
            // left alone.
            if (other == a || controls::isDevAction(other) != controls::isDevAction(a)) continue;
            controls::rebind(prefs, other, old);
            swappedWith = ActionLabel(other);
        }
    controls::rebind(prefs, a, code);
    StatusText.text = swappedWith.empty() ? tr("「{action}」：{key}",
                                               {{"action", ActionLabel(a)}, {"key", KeyDisplayName(code)}})
                                          : tr("已与「{action}」交换按键", {{"action", swappedWith}});
    finishWait();
    return true;
}

bool ControlsWindow::OnPadButtonPressed(int button) {
    // Start is the pad's Esc: the game's Esc ends the wait.
    if (!waiting_ || waiting_->device != Device::Pad ||
        button == static_cast<int>(controls::PadButton::Start))
        return false;
    Prefs& prefs = engine().prefs;
    const InputAction a = waiting_->action;
    // Both 0 and kPadButtonMax are allowed; a number outside them is refused like a reserved
    // button and so does not reach the prefs.
    if (controls::isReservedPadButton(button) || button < 0 || button > controls::kPadButtonMax) {
        StatusText.text = tr("「{key}」有固定用途，不能绑定", {{"key", PadButtonDisplayName(button)}});
        finishWait();
        return true;
    }
    const int old = controls::boundPadButton(prefs, a);
    std::string swappedWith;
    // The same exchange as for keys but without groups: another action on that button takes the
    // old one, whatever its kind.
    if (button != old)
        for (InputAction other : controls::actionsForPadButton(prefs, button)) {
            if (other == a) continue;
            controls::rebindPad(prefs, other, old);
            swappedWith = ActionLabel(other);
        }
    controls::rebindPad(prefs, a, button);
    StatusText.text =
        swappedWith.empty()
            ? tr("「{action}」：{key}", {{"action", ActionLabel(a)}, {"key", PadButtonDisplayName(button)}})
            : tr("已与「{action}」交换按钮", {{"action", swappedWith}});
    finishWait();
    return true;
}

void ControlsWindow::ResetToDefaults() {
    controls::resetBindings(engine().prefs);
    // Drops the wait directly, not through finishWait, so TakeWaitEnded does not report it.
    waiting_.reset();
    StatusText.text = tr("已恢复默认按键");
    refreshRows();
}

void ControlsWindow::SetInvertY(bool on) {
    // The choice lives in three places that must agree: the stored pref, the toggle on screen and
    // the running controller. The controller may be absent, and then only the first two are set.
    engine().prefs.setInt(controls::kInvertYPref, on ? 1 : 0);
    InvertYToggle.isOn = on;
    if (KeyboardController::Singleton) KeyboardController::Singleton->invertY = on;
}

bool ControlsWindow::GetInvertY() {
    return engine().prefs.getInt(controls::kInvertYPref) != 0;
}

bool ControlsWindow::TakeWaitEnded() {
    // Reading clears the flag, so an ended wait is reported once and a second call gives false
    // until another wait ends.
    const bool e = waitEnded_;
    waitEnded_ = false;
    return e;
}
