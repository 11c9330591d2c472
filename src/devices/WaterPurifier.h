#pragma once
#include <cstdint>

#include "devices/DeviceLabel.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "kinds/ItemType.h"

class GameObject;
struct PurifierBlock;

enum class WaterPurifierState : int32_t { Empty = 0, Purifying = 1, Ready = 2 };
const char* waterPurifierStateName(WaterPurifierState s);

// Turns one salt-water mug into drinkable water over 30 seconds, with a fire burning under it.
class WaterPurifier : public ComponentT<WaterPurifier>, public IClicked3DText {
public:
    static constexpr float kPurifyTime = 30.f;
    static constexpr float kLabelOffset = 1.0f;

    WaterPurifierState state = WaterPurifierState::Empty;
    float timeLeft = 0.f;
    Ref<DeviceLabel> but;
    // The fire under the pot; the child "Fire" when the template leaves it unset.
    Ref<GameObject> fire;

    WaterPurifier() = default;
    // A copy starts without a label of its own.
    WaterPurifier(const WaterPurifier& o)
        : ComponentT(o), state(o.state), timeLeft(o.timeLeft), fire(o.fire) {}

    void startPurifier(bool byLocalPlayer);
    void setState(WaterPurifierState s);
    void onPlayerItemInHand(ItemType t);
    // The label again in the language shown now, for the item in hand.
    void relabel(ItemType inHand);
    void OnClicked3DText() override;
    // Another player took the water.
    void onWaterTaken();
    void writeTo(PurifierBlock& w) const;
    void readFrom(const PurifierBlock& r);

    void setupButton(const std::string& s, bool isHintOnly);
    void destroyButton();

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void remapRefs(const RefRemap& m) override { m.remap(fire); }

private:
    void findFireIfNeeded();
    void showChild(const char* name, bool on);
};
