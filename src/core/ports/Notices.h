#pragma once
#include <string>

// How gameplay tells the player something: the notification line, the large warning line, the
// damage flash, the hold circle and the two inventory texts. The game screen implements it;
// without one the notifications go to the log and the rest is dropped.
class INotices {
public:
    virtual ~INotices() = default;
    virtual void showNotification(const std::string& text);
    virtual void hideNotification() {}
    virtual void showWarning(const std::string& /*text*/) {}
    virtual void sharkAttackingRaft() {}
    virtual void damageFlash() {}
    virtual void setHoldCircle(float /*frac*/) {}
    virtual void setInventoryText(const std::string& /*text*/) {}
    virtual void setCurrentItemText(const std::string& /*text*/) {}
};

namespace ports {
INotices& notices();
// nullptr puts the log version back; a screen that goes away takes itself out.
void installNotices(INotices* n);
void uninstallNotices(INotices* n);
}  // namespace ports
