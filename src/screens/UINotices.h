#pragma once
#include <cstddef>
#include <string>

#include "core/UIElements.h"
#include "core/ports/Notices.h"
#include "engine/Timers.h"

class Component;

// The game screen's notices: one notification box (no queue), the large warning line, the
// damage flash, the hold circle and the two inventory texts. Gameplay reaches them through the
// notices port; the screen that owns them installs them there.
class UINotices : public INotices {
public:
    struct NotificationBoxModel {
        bool active = true;
        UIImage image;
        UIButton button;
    };
    NotificationBoxModel NotificationBox;
    UIText NotificationText;
    UIText SharkDestroyingNotif;  // the large warning line
    UIImage FullScreenDamage;
    UIImage FracCircle;
    UIText InventoryText;
    UIText CurrentItemText;

    // Tuning (scene data).
    float notificationSecondsPerChar = 0.2f;
    float notificationFadeSeconds = 1.f;
    float importantFadeSeconds = 5.f;
    float endFadeSeconds = 0.5f;  // a warning whose danger is over goes quickly
    float damageFadeSeconds = 2.f;

    void ShowNotification(const std::string& text);
    void HideNotification();
    void ShowImportantNotification(const std::string& text);
    void OnSharkAttackingRaft();
    // Lets the warning line go at once: what it warned of is over.
    void EndImportantNotification();
    // True from ShowNotification until the box starts to hide.
    bool IsNotificationShown() const { return notificationShown_; }
    bool IsNotificationHidePending() const;

    void OnTakeDamage();
    void API_SetFracCircleFrac(float frac);
    void API_SetInventoryText(const std::string& text);
    void API_SetCurrentItemText(const std::string& text);

    // Length as the interface counts it: UTF-16 code units.
    static size_t Utf16Length(const std::string& utf8);
    // Upper case of the Latin letters; other characters are kept.
    static std::string ToUpperText(const std::string& utf8);

    // The notices port.
    void showNotification(const std::string& text) override { ShowNotification(text); }
    void hideNotification() override { HideNotification(); }
    void showWarning(const std::string& text) override { ShowImportantNotification(text); }
    void sharkAttackingRaft() override { OnSharkAttackingRaft(); }
    void damageFlash() override { OnTakeDamage(); }
    void setHoldCircle(float frac) override { API_SetFracCircleFrac(frac); }
    void setInventoryText(const std::string& text) override { API_SetInventoryText(text); }
    void setCurrentItemText(const std::string& text) override { API_SetCurrentItemText(text); }

protected:
    // The fades step with the frame's times.
    void stepNoticeFades(float dt, float unscaledDt);
    // The raft attack's warning line goes when the attack does.
    void endRaftWarningWhenTheAttackIsOver();
    // The scene component whose timers hide the box (they go when it goes).
    virtual Component* noticesOwner() = 0;

private:
    TimerId hideTimer_ = 0;
    bool notificationShown_ = false;
    bool raftAttackWarning_ = false;  // the warning line is the raft attack's
};
