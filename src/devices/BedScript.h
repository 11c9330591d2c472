#pragma once
#include "devices/DeviceButtons.h"
#include "devices/DeviceLabel.h"
#include "engine/Component.h"
#include "engine/Tr.h"

// A bed on the raft. Its label opens the sleeping window.
class BedScript : public ComponentT<BedScript>, public FixedCaptionButton, public IClicked3DText {
public:
    BedScript() : FixedCaptionButton(N_("睡觉")) {}

    void Start() override { recreateButton(); }
    void LateUpdate() override { repinButton(); }
    void OnDestroy() override { destroyButton(); }
    void OnClicked3DText() override;

protected:
    GameObject* labelDevice() const override { return gameObject(); }
};
