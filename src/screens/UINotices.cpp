/*
 * Shows the game screen's short-lived messages and flashes by setting an element to full opacity
 * and letting it fade. The notification box is held by a timer whose length follows the text,
 * while the warning line and the damage flash start fading at once. The owning screen must call
 * stepNoticeFades with the frame's times for the fades to move. A flag records whether the warning
 * line belongs to a raft attack, so that it can be ended early with the attack.
 */
#include "screens/UINotices.h"

#include "engine/Engine.h"
#include "engine/Tr.h"
#include "shark/SharkAI.h"

void UINotices::ShowNotification(const std::string& text) {
    // Cancels the previous message's timer, which would otherwise hide this one too soon. It also
    // starts a fade-out, so the opacity has to be set to full after it.
    HideNotification();
    NotificationBox.active = true;
    NotificationBox.image.fade.set(1.f);
    NotificationText.fade.set(1.f);
    NotificationBox.button.interactable = true;
    NotificationBox.image.raycastTarget = true;
    NotificationText.text = text;
    notificationShown_ = true;
    // At the default 0.2 seconds per unit, a text of 10 letters stays for 2 seconds before it
    // fades.
    const float seconds = static_cast<float>(Utf16Length(text)) * notificationSecondsPerChar;
    hideTimer_ = engine().timers.invoke(
        seconds, [this] { HideNotification(); }, noticesOwner());
}

void UINotices::HideNotification() {
    NotificationBox.image.fade.fadeTo(0.f, notificationFadeSeconds, true);
    NotificationText.fade.fadeTo(0.f, notificationFadeSeconds, true);
    NotificationBox.button.interactable = false;
    NotificationBox.image.raycastTarget = false;
    notificationShown_ = false;
    // Zero means no timer, so hiding twice cancels once.
    if (hideTimer_) {
        engine().timers.cancel(hideTimer_);
        hideTimer_ = 0;
    }
}

bool UINotices::IsNotificationHidePending() const {
    return hideTimer_ != 0 && engine().timers.isPending(hideTimer_);
}

void UINotices::ShowImportantNotification(const std::string& text) {
    // A new warning replaces the raft's, so the end of the attack must not cut it short.
    raftAttackWarning_ = false;
    SharkDestroyingNotif.text = ToUpperText(text);
    SharkDestroyingNotif.fade.set(1.f);
    SharkDestroyingNotif.fade.fadeTo(0.f, importantFadeSeconds, false);
}

void UINotices::OnSharkAttackingRaft() {
    ShowImportantNotification(tr("鲨鱼开始攻击你的木筏！"));
    // Set after ShowImportantNotification, which clears it.
    raftAttackWarning_ = true;
}

void UINotices::EndImportantNotification() {
    raftAttackWarning_ = false;
    // A line that has already faded out is left alone.
    if (SharkDestroyingNotif.fade.alpha() > 0.f) SharkDestroyingNotif.fade.fadeTo(0.f, endFadeSeconds, true);
}

void UINotices::endRaftWarningWhenTheAttackIsOver() {
    if (!raftAttackWarning_) return;
    // However the attack ends (the bitten tile breaks, the shark is hit, a swimmer is the better
    // prey), the shark drops its raft task; the line must not outlast it.
    const SharkAI* shark = SharkAI::Singleton;
    if (!shark || !shark->hasTaskOfType(SharkTaskType::AttackRaft)) EndImportantNotification();
}

void UINotices::OnTakeDamage() {
    FullScreenDamage.color = Vec4{1.f};
    FullScreenDamage.fade.set(1.f);
    FullScreenDamage.fade.fadeTo(0.f, damageFadeSeconds, false);
}

void UINotices::API_SetFracCircleFrac(float frac) {
    FracCircle.fillAmount = frac;
}

void UINotices::API_SetInventoryText(const std::string& text) {
    InventoryText.text = text;
}

void UINotices::API_SetCurrentItemText(const std::string& text) {
    CurrentItemText.text = text;
}

void UINotices::stepNoticeFades(float dt, float unscaledDt) {
    NotificationBox.image.advance(dt, unscaledDt);
    NotificationText.advance(dt, unscaledDt);
    SharkDestroyingNotif.advance(dt, unscaledDt);
    FullScreenDamage.advance(dt, unscaledDt);
}

size_t UINotices::Utf16Length(const std::string& utf8) {
    size_t n = 0;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) == 0x80) continue;      // continuation byte
        // "a" followed by an emoji outside the basic plane counts 1 + 2 = 3.
        n += (c >= 0xF0 && c < 0xF8) ? 2 : 1;  // four-byte sequences need a surrogate pair
    }
    return n;
}

std::string UINotices::ToUpperText(const std::string& utf8) {
    std::string out = utf8;
    // Bytes of multi-byte characters are 0x80 or above, so this range never touches them.
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}
