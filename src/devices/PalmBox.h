#pragma once
#include <cstdint>
#include <string>

#include "devices/DeviceLabel.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "kinds/ItemType.h"

struct PalmBoxBlock;

enum class PalmBoxState : int32_t { Empty = 0, Growing = 1, Ready = 2 };

std::string_view palmBoxStateName(PalmBoxState s);

// A big box of soil on the raft that grows one palm from seeds. A grown palm is chopped with the
// axe: every hit gives leaves or planks, the fifth fells it and the box is free again.
class PalmBox : public ComponentT<PalmBox>, public IClicked3DText {
public:
    static constexpr int kHitsPerTree = 5;
    static constexpr int kStartHealth = 200;

    PalmBoxState state = PalmBoxState::Empty;
    // Hint label only: the box is worked with seeds and the axe, never through a tap.
    Ref<DeviceLabel> but;
    // The tree; when the template leaves it unset, the box's first child.
    Ref<GameObject> palmModel;
    int axeHitsLeftToDestroyTree = 0;
    float totalGrowTime = 0.f;
    float nowGrowTime = 0.f;
    int health = kStartHealth;

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void remapRefs(const RefRemap& m) override;

    void startGrowing(bool bStartedByLocalPlayer);
    void onAxeHit(bool bDamagedByLocalPlayer);
    // True when the box itself was destroyed.
    bool applyDamage(int d);
    void setNetworkedPalmReady();
    void setNetworkedPalmKilled();

    void onPlayerItemInHand(ItemType t);
    // The label again in the language shown now, for the item in hand.
    void relabel(ItemType inHand);
    void OnClicked3DText() override {}

    void setPalmScale();
    void writeTo(PalmBoxBlock& out) const;
    void readFrom(const PalmBoxBlock& in);

    void setupButton(const std::string& s, float height, bool isHintOnly);
    void destroyButton();

private:
    void findPalmModel();
    void showTree(bool on);
};
