#pragma once
#include <cstdint>
#include <string>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "kinds/BuildableType.h"
#include "kinds/ItemType.h"

class GameObject;
class LineRenderer;

// The targets a remote player's last datagram gave.
struct NetPlayerState {
    int32_t time = 0;
    Vec3 pos{0};
    Vec3 hp{0};
};

// A remote player's avatar: it glides toward where the relay last saw the player and shows what
// the player holds (the hook and its line, or a yellow ghost of what is being placed).
class NetPlayer : public ComponentT<NetPlayer> {
public:
    ItemType activeItem = ItemType::None;
    BuildableType activeBuildable = BuildableType::Bad;
    int bX = 0, bY = 0, bZ = 0;
    Vec3 pos{0};
    Vec3 euler{0};
    Vec3 hp{0};
    Vec3 heu{0};
    Quat rot{1, 0, 0, 0};
    int rotIndex = 0;
    int32_t lastTime = 0;
    ItemType pit = ItemType::None;
    Ref<GameObject> creating;
    Ref<GameObject> hook;
    float hYaw = 0.f;
    Quat hQuat{1, 0, 0, 0};
    Ref<GameObject> lineObj;
    Ref<LineRenderer> lineR;
    NetPlayerState ts;

    void Update() override;
    void OnDestroy() override;
    void remapRefs(const RefRemap& m) override;

    void deactivatePlayer();
    void resetPlayerLerps();
    void setPosition(float x, float y, float z);
    void hook_show();
    void hook_hide();
    void recreateBuildable();
    void recreatePlaceable();
    void setupInstance(GameObject* tmpl);
    void destroyInstance();

    // The kind name of the ghost shown ("Floor", "Chest"), or "" without one.
    std::string ghostKind() const;
    // The model in the avatar's hand (a copy of the first-person model), or none.
    GameObject* handModel() const { return handModel_.get(); }

    // The ghost's tint and the name of the child that holds the tool.
    static const Vec4 kGhostColor;
    static constexpr const char* kHandName = "Hand";

private:
    void showHandModel();
    Ref<GameObject> handModel_;
};
