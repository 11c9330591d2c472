#pragma once
#include <cstdint>
#include <string>

#include "devices/DeviceLabel.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "kinds/ItemType.h"

class GameObject;
struct CookerBlock;

enum class CookerState : int32_t { Empty = 0, Cooking = 1, Ready = 2 };
const char* cookerStateName(CookerState s);

// Cooks one raw cod, tench or potato in 30 seconds over a fire; the cooked food is taken through
// the label.
class Cooker : public ComponentT<Cooker>, public IClicked3DText {
public:
    static constexpr float kCookTime = 30.f;
    static constexpr float kLabelOffset = 1.0f;
    // The food lies this far above the cooker's origin, on the grill.
    static constexpr float kFoodHeight = 0.4f;

    CookerState state = CookerState::Empty;
    ItemType cookingType = ItemType::None;
    Ref<GameObject> cookingObj;
    float timeLeft = 0.f;
    Ref<DeviceLabel> but;
    Ref<GameObject> fire;

    Cooker() = default;
    // A copy starts without a label or food of its own.
    Cooker(const Cooker& o)
        : ComponentT(o), state(o.state), cookingType(o.cookingType), timeLeft(o.timeLeft), fire(o.fire) {}

    // The product of a raw food kind.
    static ItemType productOf(ItemType raw);

    void startCooking(ItemType t, bool bStartedByLocalPlayer);
    void setCookingType(ItemType t) { cookingType = t; }
    void handleCookingFinished();
    void onFoodTakenFromCooker();
    void setState(CookerState s) { state = s; }
    void onPlayerItemInHand(ItemType t);
    // The label again in the language shown now, for the item in hand.
    void relabel(ItemType inHand);
    void OnClicked3DText() override;
    void writeTo(CookerBlock& w) const;
    void readFrom(const CookerBlock& r);

    void setupButton(const std::string& s, bool isHintOnly);
    void destroyButton();

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void remapRefs(const RefRemap& m) override { m.remap(fire); }

private:
    void findFireIfNeeded();
    void setFire(bool on);
    void showCookingModel();
    void showCookedModel();
    void placeModel(GameObject* model);
    void destroyCookingObj();
};
