#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/ISystem.h"
#include "core/SceneSingleton.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "items/ItemInfo.h"
#include "kinds/ItemType.h"

class GameObject;
class Item;

// The item catalogue's look-ups, the floating debris (spawning in waves, drifting with the
// current, sinking downstream) and the mapping between placeable kinds and their scene objects.
class ItemSystem : public ComponentT<ItemSystem, ISystem>, public SceneSingleton<ItemSystem> {
public:
    // Display records, filled once by Init in catalogue order.
    static std::map<ItemType, ItemInfo> ItemInfos;

    // Scene data.
    std::vector<Ref<GameObject>> itemPrefabs;  // floating item templates, each with an Item
    // The player body, whose nearness picks debris up. The player's movement component owns the
    // body; until one is in the scene this stays empty and nothing is picked up by nearness.
    Ref<GameObject> playerBody;

    Vec3 waterDirection{0, 0, 1};
    float waterSpeed = 0.5f;
    float timeUntilNextItem = 0.f;
    Vec3 cd{0};  // this frame's drift

    // Spawner tuning (content may change it).
    int freshSetCount = 15;
    float freshSetSpread = 50.f;   // ofsAlong of the fresh set: -spread .. spread
    float spawnUpstream = 10.f;    // items appear this far before the raft's front edge
    float spawnSideMargin = 3.f;   // and this far beyond its sides
    float sinkDistance = 10.f;     // past the raft's back edge: no longer hookable
    float despawnDistance = 20.f;  // past the raft's back edge: gone

    ~ItemSystem() override;
    void Init() override;
    void Update() override;

    static std::optional<ItemInfo> API_GetItemInfo(ItemType item);
    static bool isItemUseable(ItemType t);
    static bool isPlaceable(ItemType it);
    static int getGoldValue(ItemType t);

    void resetFloatingItems();
    void spawnNextFloatingItem(float ofsAlong, float ofsCross);
    void updateFloatingItems(float dt);
    // Network spawn: template and yaw come from the spawn id t.
    GameObject* netSpawnItem(float x, float y, float z, int t);
    void removeNetowkredItem(int cnt);

    // Placeable kinds and their placed objects.
    GameObject* findPrefabForItemType(ItemType it) const;
    GameObject* createItemOfType(ItemType it);
    static ItemType findItemTypeForObject(const GameObject* go);

    // Every floating item now in the scene, in creation order.
    std::vector<Item*> floatingItems() const;

    // Multiplayer state as the debris sees it.
    static bool hasNetworkActivity();
    static bool isMultiplayerGameActive();

private:
    GameObject* spawnFrom(GameObject* tmpl, const Vec3& pos, float yaw);
    static void fillItemInfos();
};
