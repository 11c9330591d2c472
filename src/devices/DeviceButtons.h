#pragma once
#include <string>

#include "engine/Ref.h"

class GameObject;
class DeviceLabel;

// The small pattern by which a device makes, places, retexts and removes its one label.
namespace devicebuttons {

// What setupButton does with a label of the other mode (hint vs button).
enum class OtherMode {
    Reuse,    // keep it and only change its caption
    Replace,  // destroy it and make one of the asked mode
};

// Makes the label if there is none (a hint or a button), pins it `upOffset` above the device,
// makes the device its owner, sets the caption and shows it.
void setupButton(Ref<DeviceLabel>& but, GameObject* device, float upOffset, const std::string& s,
                 bool isHintOnly, OtherMode other);
// Destroys the label, if any.
void destroyButton(Ref<DeviceLabel>& but);
// Moves an existing label to `upOffset` above the device.
void repinButton(Ref<DeviceLabel>& but, GameObject* device, float upOffset);

}  // namespace devicebuttons

// The variant of devices with one fixed caption that is always a button, and none at all while
// bNoButton is set (a placing preview). Made 1.0 above the device, then kept 0.4 above it.
class FixedCaptionButton {
public:
    static constexpr float kMadeOffset = 1.0f;
    static constexpr float kShownOffset = 0.4f;

    Ref<DeviceLabel> but;
    bool bNoButton = false;

    explicit FixedCaptionButton(std::string fixedCaption) : fixedCaption_(std::move(fixedCaption)) {}
    // A copied device starts without a label of its own.
    FixedCaptionButton(const FixedCaptionButton& o)
        : bNoButton(o.bNoButton), fixedCaption_(o.fixedCaption_) {}
    FixedCaptionButton& operator=(const FixedCaptionButton&) = delete;
    virtual ~FixedCaptionButton() = default;

    void setupButton(const std::string& s);
    void destroyButton();
    // The caption is an original of the catalogue, shown in the language of the moment.
    void recreateButton();
    // The label, if there is one, again in the language shown now.
    void relabel() {
        if (but) recreateButton();
    }
    void forceButtonHide();
    void forceButtonShow();
    const std::string& fixedCaption() const { return fixedCaption_; }

protected:
    // The device object the label belongs to.
    virtual GameObject* labelDevice() const = 0;
    // Call every frame: keeps the label 0.4 above the device.
    void repinButton();

private:
    std::string fixedCaption_;
};
