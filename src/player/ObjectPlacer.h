#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Math.h"
#include "engine/Ref.h"
#include "kinds/ItemType.h"

class GameObject;
class MeshRenderer;
class PlayerSystem;
struct Material;

// Placing devices and furniture: the preview, its overlap checks and tint, and the registry of
// placed objects. The public state stays on PlayerSystem (scene data and tests name it there), so
// every call gets the system; the part holds no pointer back, because components are copied when
// their template is instantiated.
class ObjectPlacer {
public:
    GameObject* placeTemplateFor(const PlayerSystem& ps, ItemType it) const;
    void setupCreatingObject(PlayerSystem& ps, GameObject* tmpl);
    void placeSelectedItemOnMap(PlayerSystem& ps);
    void rotateCreatingObject(PlayerSystem& ps, float degrees);
    float calcCamDistToSpawnPos(const PlayerSystem& ps) const;
    Vec3 getCreatingObjectPos(const PlayerSystem& ps) const;
    Vec3 getCreatingObjectEuler(const PlayerSystem& ps) const;
    void checkForDeletedObjects(PlayerSystem& ps);
    void deleteCreatedObjects(PlayerSystem& ps);
    void onObjectDestroyed(PlayerSystem& ps, GameObject* obj);
    void destroyObjectOfTypeAt(PlayerSystem& ps, ItemType t, float x, float y, float z);
    GameObject* findObjectWithinRangeOfType(const PlayerSystem& ps, const Vec3& v, ItemType t) const;
    float findMinDistToNearestStandingTorch(const PlayerSystem& ps, const Vec3& v) const;
    bool isObjectOnRaft(const PlayerSystem& ps, ItemType t) const;
    void updatePlacing(PlayerSystem& ps);

private:
    // Why the preview cannot be set down where it stands (empty: it can), and its own look,
    // kept while it is shown red.
    std::string placementProblem(const PlayerSystem& ps) const;
    bool overlapsPlayer(const PlayerSystem& ps, GameObject& obj) const;
    void standClearOfPlayer(PlayerSystem& ps, GameObject& preview, const Vec3& look);
    void tintPreview(PlayerSystem& ps, bool blocked);
    // The preview has been put on the raft floor by the aim since it was made.
    bool creatingObjectAimed_ = false;
    std::string placementRefusal_;
    std::vector<std::pair<Ref<MeshRenderer>, std::vector<std::shared_ptr<Material>>>> previewLook_;
    bool previewTinted_ = false;
};
