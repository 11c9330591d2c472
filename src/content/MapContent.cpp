#include "content/MapContent.h"

#include <cmath>

#include "content/CoreContent.h"
#include "core/CoreGameplay.h"
#include "core/DataSystem.h"
#include "engine/CurlWebDownloader.h"
#include "engine/Engine.h"
#include "engine/Tr.h"
#include "persistence/BuiltInMapsWindow.h"
#include "persistence/InGameScreenshoot.h"
#include "persistence/MapSystem.h"
#include "pictures/ImageStreamer.h"

namespace {

// Texts of our own (the map screens have no others for these cases), shown through the catalogue.
const char* kInvalidMapName = N_("这个名字不能用作地图名。\n请换一个名字。");
const char* kDamagedMap = N_("收到的地图已损坏，只载入了一部分。");
// TRANSLATORS: {time} is when the backup was saved, {n} which backup it is (1 the newest).
const char* kBackupLoaded = N_("地图文件已损坏。\n已改为载入 {time} 保存的备份（第 {n} 份）。");
const char* kNoGoodCopy = N_("地图文件已损坏，也没有完好的备份。\n地图没有载入，文件原样保留。");
const char* kMissingMap = N_("找不到这张地图的文件。");
const char* kSaveFailed = N_("无法保存地图！\n请检查磁盘空间。");

// Placed objects stand on the walkable top of a floor: a level is 2 units, the top sits 0.15
// above the level's grid height (the floor template's top).
constexpr float kLevelHeight = 2.f;
constexpr float kFloorTop = 0.15f;

// Lays out a design in the order the grid rules accept it: floors before what stands on them,
// lower levels first, upper floors growing from a supported cell.
class Designer {
public:
    MapData m;

    Designer() {
        m.version = kMapVersionCurrent;
        m.health = m.food = m.drink = MapBar{100, 100};
        m.quickBar = std::vector<ItemType>(6, ItemType::None);
    }

    void el(BuildableType t, int x, int y, int z, int rot = 0) { m.raft.push_back({t, x, y, z, rot}); }
    void floors(int y, int x0, int x1, int z0, int z1) {
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x)
                el(BuildableType::Floor, x, y, z);
    }
    // Walls around a rectangle of cells: rotation 0 on the -z edge, 1 on -x, 2 on +z, 3 on +x.
    // `pick` chooses the kind for each edge cell (Bad leaves the edge open).
    template <class Pick>
    void ring(int y, int x0, int x1, int z0, int z1, Pick pick) {
        for (int x = x0; x <= x1; ++x) {
            put(pick(x, z0, 0), x, y, z0, 0);
            put(pick(x, z1, 2), x, y, z1, 2);
        }
        for (int z = z0; z <= z1; ++z) {
            put(pick(x0, z, 1), x0, y, z, 1);
            put(pick(x1, z, 3), x1, y, z, 3);
        }
    }
    void put(BuildableType t, int x, int y, int z, int rot) {
        if (t != BuildableType::Bad) el(t, x, y, z, rot);
    }
    MapObject& object(ItemType kind, float x, int level, float z, float yawDeg) {
        MapObject o;
        o.kind = kind;
        o.pos = {x, static_cast<float>(level) * kLevelHeight + kFloorTop, z};
        // Turned about the vertical; most templates stand on their z axis, so their yaw comes on
        // top of the template's own tilt (the cooker, chest and purifier stand on y).
        const bool standsOnY =
            kind == ItemType::Cooker || kind == ItemType::Chest || kind == ItemType::WaterPurifier;
        const Quat q =
            math::euler(0.f, yawDeg, 0.f) * (standsOnY ? Quat(1, 0, 0, 0) : math::euler(-90.f, 0.f, 0.f));
        o.rot = {q.x, q.y, q.z, q.w};
        m.objects.push_back(std::move(o));
        return m.objects.back();
    }
    void stock(std::initializer_list<MapStack> items) { m.inventory.assign(items); }
};

constexpr BuildableType W = BuildableType::Wall;
constexpr BuildableType Win = BuildableType::WallWithWindow;
constexpr BuildableType Door = BuildableType::Door;
constexpr BuildableType Rail = BuildableType::WallBalustrade;
constexpr BuildableType Open = BuildableType::Bad;

void commonStart(Designer& d, float x, float z, float yaw) {
    d.m.playerPos = {x, 2.f, z};
    d.m.rotX = yaw;
    d.stock({{ItemType::Hook, 1},
             {ItemType::Hammer, 1},
             {ItemType::Plank, 12},
             {ItemType::Rope, 4},
             {ItemType::EmptyMug, 1}});
    d.m.activeItem = ItemType::Hook;
    d.m.quickBar = {ItemType::None,     ItemType::Hook, ItemType::Hammer,
                    ItemType::EmptyMug, ItemType::None, ItemType::None};
}

// A two-storey villa: a 7 x 6 ground floor with a door, windows all round, stairs along the east
// wall up to a terrace with a walled study and railings.
MapData bigVilla() {
    Designer d;
    commonStart(d, 2.f, 2.f, 0.f);
    d.floors(0, 0, 6, 0, 5);
    d.el(BuildableType::Stairs, 5, 0, 4, 0);  // climbs toward -z, landing at (5, 1, 1)
    d.ring(0, 0, 6, 0, 5, [](int x, int z, int r) {
        if (r == 0 && x == 3) return Door;
        if ((r == 0 || r == 2) && (x == 1 || x == 5)) return Win;
        if ((r == 1 || r == 3) && (z == 2 || z == 3)) return Win;
        return W;
    });
    // Upper floor: everything but the stairwell (x 5, z 2..4) and the slot past its foot.
    for (int z = 0; z <= 5; ++z)
        for (int x = 0; x <= 6; ++x)
            if (!(x == 5 && z >= 2)) d.el(BuildableType::Floor, x, 1, z);
    // The study: x 0..3, z 3..5, windows to the sea, a door onto the terrace.
    d.ring(1, 0, 3, 3, 5, [](int x, int z, int r) {
        if (r == 3 && z == 4) return Door;
        if (r == 0) return x == 1 ? Win : W;
        if (r == 2) return (x == 1 || x == 2) ? Win : W;
        if (r == 1) return z == 4 ? Win : W;
        return W;
    });
    // Railings round the terrace, open where the stairs arrive.
    for (int x = 0; x <= 6; ++x)
        d.put(Rail, x, 1, 0, 0);
    for (int z = 0; z <= 2; ++z)
        d.put(Rail, 0, 1, z, 1);
    for (int z = 0; z <= 5; ++z)
        d.put(Rail, 6, 1, z, 3);
    d.put(Rail, 4, 1, 5, 2);
    d.put(Rail, 6, 1, 5, 2);
    d.put(Rail, 4, 1, 2, 3);
    d.put(Rail, 4, 1, 3, 3);
    d.put(Rail, 4, 1, 4, 3);

    d.object(ItemType::Bed, 1.f, 0, 4.5f, 90.f);
    d.object(ItemType::Table, 3.f, 0, 2.5f, 0.f);
    d.object(ItemType::Chair, 2.3f, 0, 2.5f, 90.f);
    d.object(ItemType::Chair, 3.7f, 0, 2.5f, 270.f);
    d.object(ItemType::WaterPurifier, 1.f, 0, 0.8f, 0.f);
    d.object(ItemType::Cooker, 4.5f, 0, 0.8f, 0.f);
    d.object(ItemType::StandingTorch, 0.5f, 0, 2.5f, 0.f);
    MapObject& chest = d.object(ItemType::Chest, 6.f, 0, 5.f, 180.f);
    chest.chest = {{ItemType::CookedCodFish, 3},
                   {ItemType::DrinkableWaterMug, 2},
                   {ItemType::Plank, 15},
                   {ItemType::Nails, 10},
                   {ItemType::Seeds, 4}};
    d.object(ItemType::Bench, 2.f, 1, 1.f, 0.f);
    d.object(ItemType::SeedPot, 4.f, 1, 0.6f, 0.f);
    d.object(ItemType::PalmBox, 6.f, 1, 0.6f, 0.f);
    d.object(ItemType::Bed, 1.f, 1, 4.5f, 90.f);
    d.object(ItemType::StandingTorch, 3.f, 1, 1.f, 0.f);
    return d.m;
}

// A square house of 5 x 5 with a ladder through the ceiling to a railed roof deck, and a catcher
// on each side for debris.
MapData raftHouse() {
    Designer d;
    commonStart(d, 1.f, 1.f, 45.f);
    d.floors(0, 0, 4, 0, 4);
    d.el(BuildableType::Floor_Catcher, 5, 0, 2);
    d.el(BuildableType::Floor_Catcher, -1, 0, 2);
    d.el(BuildableType::Floor_Catcher, 2, 0, -1);
    d.ring(0, 0, 4, 0, 4, [](int x, int z, int r) {
        if (r == 2 && x == 2) return Door;
        if ((r == 0 || r == 2) && (x == 1 || x == 3)) return Win;
        if ((r == 1 || r == 3) && z == 2) return Win;
        return W;
    });
    d.el(BuildableType::Ladder, 2, 0, 1, 0);
    d.el(BuildableType::Ladder, 2, 1, 1, 0);
    for (int z = 0; z <= 4; ++z)
        for (int x = 0; x <= 4; ++x)
            if (!(x == 2 && z == 1)) d.el(BuildableType::Floor, x, 1, z);
    d.ring(1, 0, 4, 0, 4, [](int, int, int) { return Rail; });
    d.el(BuildableType::Pillar, 0, 1, 4);
    d.el(BuildableType::Pillar, 4, 1, 4);

    d.object(ItemType::Bed, 3.5f, 0, 3.5f, 0.f);
    d.object(ItemType::Cooker, 0.7f, 0, 3.5f, 90.f);
    d.object(ItemType::WaterPurifier, 0.7f, 0, 0.6f, 90.f);
    d.object(ItemType::Table, 3.5f, 0, 1.f, 0.f);
    d.object(ItemType::Chair, 3.5f, 0, 1.7f, 180.f);
    MapObject& chest = d.object(ItemType::Chest, 4.f, 0, 0.f, 0.f);
    chest.chest = {
        {ItemType::Potato, 4}, {ItemType::Rope, 6}, {ItemType::Scrap, 5}, {ItemType::FishingRod, 1}};
    d.object(ItemType::SeedPot, 1.f, 1, 3.f, 0.f);
    d.object(ItemType::PalmBox, 3.5f, 1, 3.5f, 0.f);
    d.object(ItemType::Bench, 3.5f, 1, 0.5f, 0.f);
    d.object(ItemType::StandingTorch, 0.5f, 1, 0.5f, 0.f);
    return d.m;
}

// A small home of 4 x 6 with stairs along the side up to a sleeping loft under railings.
MapData cozyHome() {
    Designer d;
    commonStart(d, 1.f, 4.f, 180.f);
    d.floors(0, 0, 3, 0, 5);
    d.el(BuildableType::Stairs, 3, 0, 5, 0);  // landing at (3, 1, 2)
    d.ring(0, 0, 3, 0, 5, [](int x, int z, int r) {
        if (r == 2 && x == 1) return Door;
        if (r == 1 && (z == 1 || z == 4)) return Win;
        if (r == 3 && z == 1) return Win;
        if (r == 0 && x == 1) return Win;
        return W;
    });
    d.floors(1, 0, 3, 0, 2);
    d.ring(1, 0, 3, 0, 2, [](int x, int, int r) {
        if (r == 2) return x == 3 ? Open : Rail;
        if (r == 3) return Open;
        return Win;
    });
    d.put(W, 3, 1, 0, 3);

    d.object(ItemType::Bed, 1.f, 1, 1.f, 90.f);
    d.object(ItemType::StandingTorch, 2.5f, 1, 0.5f, 0.f);
    d.object(ItemType::Table, 1.f, 0, 3.f, 0.f);
    d.object(ItemType::Chair, 1.f, 0, 3.7f, 180.f);
    d.object(ItemType::Cooker, 2.5f, 0, 0.6f, 0.f);
    d.object(ItemType::WaterPurifier, 0.6f, 0, 0.6f, 0.f);
    MapObject& chest = d.object(ItemType::Chest, 0.6f, 0, 5.f, 90.f);
    chest.chest = {{ItemType::CookedPotato, 3}, {ItemType::Leaves, 10}, {ItemType::Torch, 1}};
    return d.m;
}

}  // namespace

std::vector<BuiltInMap> builtInMaps() {
    return {
        {"Premium_Big_Villa.sav", 500, "premium_big_villa", bigVilla()},
        {"Premium_Raft_House.sav", 300, "premium_raft_house", raftHouse()},
        {"Premium_Cozy_Home.sav", 150, "premium_cozy_home", cozyHome()},
    };
}

std::string mapPreviewLink(Engine& engine, const std::string& key) {
    std::string base = engine.prefs.getString(kMapPreviewUrlPref);
    if (base.empty()) base = kDefaultMapPreviewUrl;
    return base + key + ".png";
}

void addMapSystem(Engine& engine, Transform* systemsContainer) {
    if (!engine.web) engine.web = std::make_unique<CurlWebDownloader>();
    MapSystem* ms = addSystem<MapSystem>(systemsContainer, "MapSystem");
    ms->autoSaveInterval = 60.f;
    ms->invalidMapNameNotification = kInvalidMapName;
    ms->missingMapNotification = kMissingMap;
    if (DataSystem* ds = engine.scene.findObjectOfType<DataSystem>(true)) {
        ds->damagedMapNotification = kDamagedMap;
        ds->saveFailedNotification = kSaveFailed;
        ds->backupLoadedNotification = kBackupLoaded;
        ds->noGoodCopyNotification = kNoGoodCopy;
    }
    GameObject* shots = engine.scene.createObject("InGameScreenshoot");
    shots->addComponent<InGameScreenshoot>();
}

void setupMapDirector(Engine& engine, CoreGameplay* director) {
    bool keyValid = true;
    director->mapAssetKey = builtInMapAssetKey(&keyValid);
    if (!keyValid)
        debugLog().warning(std::string(kMapAssetKeyVariable) +
                           " is not 18 hexadecimal digits; the built-in key is used");
    GameObject* streamerObj = engine.scene.createObject("ImageStreamer");
    director->imageStreamer.reset(streamerObj->addComponent<ImageStreamer>());
    GameObject* winObj = engine.scene.createObject("BuiltInMapsWindow");
    BuiltInMapsWindow* win = winObj->addComponent<BuiltInMapsWindow>();
    for (const BuiltInMap& m : builtInMaps())
        win->addEntry(m.assetName, m.goldAmount, m.previewKey, mapPreviewLink(engine, m.previewKey));
}
