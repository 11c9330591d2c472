#include "items/ItemSystem.h"

#include <glm/geometric.hpp>

#include "core/ports/PlayerHand.h"
#include "core/ports/SharedGame.h"
#include "engine/Engine.h"
#include "engine/Tr.h"
#include "items/CraftSystem.h"
#include "items/InventorySystem.h"
#include "items/Item.h"
#include "items/ItemLinks.h"
#include "items/PlacedItem.h"

std::map<ItemType, ItemInfo> ItemSystem::ItemInfos;

namespace {
// The table is static and outlives any one ItemSystem, so it is emptied by the static reset as
// well as refilled by Init.
const StaticReset kResetRegistered([] { ItemSystem::ItemInfos.clear(); });

bool isFloatingContainer(ItemType t) {
    return t == ItemType::Barrel || t == ItemType::FloatingWoodenBox;
}

// Non-negative remainder: network ids are never negative, but a bad one must not index outside.
int wrap(int v, int n) {
    // In C++ the remainder takes the sign of v: -1 % 5 is -1, which becomes 4 here. n must be
    // above 0.
    const int r = v % n;
    return r < 0 ? r + n : r;
}
}  // namespace

ItemSystem::~ItemSystem() = default;

void ItemSystem::fillItemInfos() {
    // The Chinese originals; the screens show them through the catalogue.
    ItemInfos.clear();
    ItemInfos.emplace(ItemType::Plank, ItemInfo(N_("木板"), N_("在构建许多东西时很有用。")));
    ItemInfos.emplace(ItemType::Scrap, ItemInfo(N_("废料"), N_("用它来制作杯子和许多其他东西。")));
    ItemInfos.emplace(ItemType::Leaves, ItemInfo(N_("树叶"), N_("用它们来制作绳索。")));
    ItemInfos.emplace(ItemType::Hammer, ItemInfo(N_("锤子"), N_("用它来扩展你的木筏、建造墙壁、楼梯等等。")));
    ItemInfos.emplace(ItemType::Hook, ItemInfo(N_("钩"), N_("用它从海洋中抓取更多物品。")));
    ItemInfos.emplace(ItemType::Rope, ItemInfo(N_("绳索"), N_("在制作其他东西时非常有用。")));
    ItemInfos.emplace(ItemType::EmptyMug, ItemInfo(N_("马克杯"), N_("装满水，用在净水器上。")));
    ItemInfos.emplace(ItemType::FishingRod, ItemInfo(N_("钓竿"), N_("用这个钓些鱼吃掉。")));
    ItemInfos.emplace(ItemType::Spear, ItemInfo(N_("矛"), N_("用它来吓唬鲨鱼。")));
    ItemInfos.emplace(ItemType::WaterPurifier, ItemInfo(N_("净水器"), N_("净化海洋中的咸水使其可饮用。")));
    ItemInfos.emplace(ItemType::Cooker, ItemInfo(N_("炊具"), N_("煮鱼和土豆的最佳方法。")));
    ItemInfos.emplace(ItemType::Axe, ItemInfo(N_("斧"), N_("用它来破坏东西。")));
    ItemInfos.emplace(ItemType::SaltWaterMug, ItemInfo(N_("盐水"), N_("在净水器上使用它\n可以获得饮用水。")));
    ItemInfos.emplace(ItemType::DrinkableWaterMug, ItemInfo(N_("水"), N_("口渴时喝水。")));
    ItemInfos.emplace(ItemType::CodFish, ItemInfo(N_("鳕鱼"), N_("在炊具上使用或生吃。")));
    ItemInfos.emplace(ItemType::CookedCodFish, ItemInfo(N_("熟鳕鱼"), N_("熟鱼很好吃。")));
    ItemInfos.emplace(ItemType::Potato, ItemInfo(N_("土豆"), N_("在炊具上使用，\n在种子盆中种植或生吃。")));
    ItemInfos.emplace(ItemType::CookedPotato, ItemInfo(N_("煮熟的土豆"), N_("煮熟的土豆很好吃。")));
    ItemInfos.emplace(ItemType::SeedPot, ItemInfo(N_("种子盆"), N_("在这里种一些生土豆，\n让它们生长。")));
    ItemInfos.emplace(ItemType::TenchFish, ItemInfo(N_("丁鱼"), N_("用在炊具上或生吃。")));
    ItemInfos.emplace(ItemType::CookedTenchFish, ItemInfo(N_("熟丁鱼"), N_("熟鱼很好吃。")));
    ItemInfos.emplace(ItemType::Seeds, ItemInfo(N_("棕榈种子"), N_("用它们种一棵棕榈树。")));
    ItemInfos.emplace(ItemType::PalmBox, ItemInfo(N_("棕榈盒子"), N_("在这里种植棕榈种子，让它们生长。")));
    ItemInfos.emplace(ItemType::Crowbar, ItemInfo(N_("撬棍"), N_("在很多情况下可能会派上用场。")));
    ItemInfos.emplace(ItemType::Nails, ItemInfo(N_("钉子"), N_("在制作家具等更特殊的东西时很有用。")));
    ItemInfos.emplace(ItemType::Torch, ItemInfo(N_("火把"), N_("光源不错，晚上很有用。")));
    ItemInfos.emplace(ItemType::Table, ItemInfo(N_("桌子"), N_("在椅子旁边看起来不错。")));
    ItemInfos.emplace(ItemType::Bench, ItemInfo(N_("长椅"), N_("在桌子旁边看起来不错。")));
    ItemInfos.emplace(ItemType::Chair, ItemInfo(N_("椅子"), N_("在桌子旁边看起来不错。")));
    ItemInfos.emplace(ItemType::StandingTorch, ItemInfo(N_("火炬"), N_("良好的光源，在夜间非常有用。")));
    ItemInfos.emplace(ItemType::Chest, ItemInfo(N_("箱子"), N_("将物品存放在木筏上的最佳方式。")));
    ItemInfos.emplace(ItemType::Bed, ItemInfo(N_("床"), N_("睡在这里恢复健康，打发时间。")));
}

void ItemSystem::Init() {
    fillItemInfos();
    Singleton = this;
    IsLoaded = true;
    // Comes last, once the singleton and the item table are in place.
    resetFloatingItems();
}

void ItemSystem::Update() {
    // Debris stands still with the rest of game time while the menu is open over a map.
    updateFloatingItems(gameTime().deltaTime * itemlinks::fixedTimeScale());
}

// Returns a copy, or nullopt for a kind without a record, so callers hold nothing that a refill
// could invalidate.
std::optional<ItemInfo> ItemSystem::API_GetItemInfo(ItemType item) {
    auto it = ItemInfos.find(item);
    if (it == ItemInfos.end()) return std::nullopt;
    return it->second;
}

bool ItemSystem::isItemUseable(ItemType t) {
    switch (t) {
        case ItemType::Plank:
        case ItemType::Scrap:
        case ItemType::Leaves:
        case ItemType::Rope:
        case ItemType::Nails:
            return false;
        // Whatever is not a plain material counts as useable, None included.
        default:
            return true;
    }
}

bool ItemSystem::isPlaceable(ItemType it) {
    return isPlaceableItemType(it);
}

// Basic goods have fixed prices, and these end the recursion; a crafted kind is worth the sum of
// its ingredients. Rope is 2 Leaves at 3, so 6. FishingRod is 2 Rope, 2 Plank and 1 Scrap: 12 + 8
// + 4 = 24.
int ItemSystem::getGoldValue(ItemType t) {
    switch (t) {
        case ItemType::Plank:
            return 4;
        case ItemType::Leaves:
            return 3;
        case ItemType::Scrap:
        case ItemType::CodFish:
        case ItemType::Potato:
        case ItemType::TenchFish:
            return 4;
        case ItemType::CookedCodFish:
        case ItemType::CookedPotato:
        case ItemType::CookedTenchFish:
            return 6;
        default:
            break;
    }
    // Uses the static table, so prices need no CraftSystem in the scene and ignore changes to its
    // defs.
    const CraftableDef* def = CraftSystem::findStandardDef(t);
    // Kinds with neither a fixed price nor a recipe, such as Seeds, get this flat value.
    if (!def) return 15;
    // The recipe table has no cycles (every ingredient is simpler than what it makes).
    int sum = 0;
    for (size_t i = 0; i < def->reqTypes.size() && i < def->reqCnts.size(); ++i)
        sum += def->reqCnts[i] * getGoldValue(def->reqTypes[i]);
    return sum;
}

// ---------------------------------------------------------------------------------------------
// Floating debris

bool ItemSystem::hasNetworkActivity() {
    // This one stops local spawning, while isMultiplayerGameActive stops the local drift in
    // Item::Update.
    return ports::sharedGame().hasNetworkActivity();
}

bool ItemSystem::isMultiplayerGameActive() {
    return ports::sharedGame().isMultiplayerGameActive();
}

// Gathers the items into a list of its own, so a caller may destroy them while walking it. Items
// held by a net or hook are not filtered out.
std::vector<Item*> ItemSystem::floatingItems() const {
    std::vector<Item*> out;
    for (GameObject* go : scene().findAllWithTag("Items"))
        if (!go->isPendingDestroy())
            if (Item* it = go->getComponent<Item>()) out.push_back(it);
    return out;
}

void ItemSystem::resetFloatingItems() {
    // Objects tagged Items but lacking an Item component are left alone.
    for (GameObject* go : scene().findAllWithTag("Items"))
        if (go->getComponent<Item>()) Destroy(go);
    // The offsets scatter the set along the current, to both sides of the usual spawn line. During
    // network activity these calls return at once and only the removal above takes effect.
    for (int i = 0; i < freshSetCount; ++i)
        spawnNextFloatingItem(engine().random.range(-freshSetSpread, freshSetSpread), 0.f);
}

GameObject* ItemSystem::spawnFrom(GameObject* tmpl, const Vec3& pos, float yaw) {
    // Local and network spawns share the fixed -90 degree tilt and differ only in yaw.
    return Instantiate(*tmpl, pos, math::euler(-90.f, yaw, 0.f));
}

void ItemSystem::spawnNextFloatingItem(float ofsAlong, float ofsCross) {
    // Network items arrive through netSpawnItem; spawning here too would add debris the other
    // players do not have.
    if (hasNetworkActivity()) return;
    if (itemPrefabs.empty()) {
        debugLog().debug("ItemSystem: no floating item templates");
        return;
    }
    Random& rnd = engine().random;
    const int n = static_cast<int>(itemPrefabs.size());
    GameObject* tmpl = nullptr;
    // Containers are the rich finds: they get through only one draw in four, at most four redraws.
    for (int attempt = 0; attempt < 5; ++attempt) {
        tmpl = itemPrefabs[static_cast<size_t>(rnd.range(0, n))].get();
        // The fifth draw stands whatever it is, so a list made up of containers alone still yields
        // an item.
        if (attempt == 4) break;
        const Item* it = tmpl ? tmpl->getComponent<Item>() : nullptr;
        // An empty template reference ends the loop as well, and then nothing is spawned.
        if (!it || !isFloatingContainer(it->type)) break;
        // The draw runs from 0 to 99, so 25 values of 100 let the container through.
        if (rnd.range(0, 100) < 25) break;
    }
    if (!tmpl) return;

    const itemlinks::RaftBounds b = itemlinks::raftBounds();
    // Horizontal and at right angles to the current: with up along +y and a current along +z this
    // is +x, the axis of the raft's minX and maxX.
    const Vec3 across = math::normalizeSafe(glm::cross(math::Up, waterDirection));
    // Covers the raft's width plus the margin on both sides, so the area grows with the raft.
    const float range =
        rnd.range(static_cast<float>(b.minX) - spawnSideMargin, static_cast<float>(b.maxX) + spawnSideMargin);
    // Places the item upstream of the raft's near edge: with minZ at -4 and spawnUpstream at 30,
    // it starts at -34 along the current. Using minZ this way suits a current along +z, the axis
    // on which Item measures sinking and despawning.
    const Vec3 pos = waterDirection * (static_cast<float>(b.minZ) - spawnUpstream) + across * range +
                     waterDirection * ofsAlong + across * ofsCross;
    spawnFrom(tmpl, pos, rnd.range(0.f, 360.f));
}

void ItemSystem::updateFloatingItems(float dt) {
    // Set before the network check, so that Item::Update finds a current step even when nothing is
    // spawned here. With a dt of 0 the step is zero and the countdown stands still.
    cd = waterDirection * waterSpeed * dt;
    if (hasNetworkActivity()) return;
    timeUntilNextItem -= dt;
    if (timeUntilNextItem >= 0.f) return;

    Random& rnd = engine().random;
    auto r = [&rnd](float a, float b) { return rnd.range(a, b); };
    // Gives 0 to 4. The waves hold 2, 3, 4, 5 and 1 items in that order.
    const int w = rnd.range(0, 5);
    switch (w) {
        case 0: {
            // Drawn into variables because function arguments may be evaluated in either order;
            // this way a is always drawn before c.
            const float a = r(0.5f, 1.f), c = r(0.5f, 1.f);
            spawnNextFloatingItem(a, c);
            spawnNextFloatingItem(0.f, 0.f);
            break;
        }
        case 4:
            spawnNextFloatingItem(0.f, 0.f);
            break;
        default: {
            // Waves 1 to 3 build on each other: a pair, a centre item, then one or two more.
            float a = r(0.2f, 1.f), c = r(0.2f, 1.f);
            spawnNextFloatingItem(a, c);
            a = r(0.2f, 1.f);
            c = r(0.2f, 1.f);
            spawnNextFloatingItem(-a, -c);
            spawnNextFloatingItem(0.f, 0.f);
            // Wave 2 stops after this fourth item; wave 3 goes on to the fifth below.
            if (w >= 2) {
                a = r(0.2f, 1.f);
                c = r(0.2f, 1.f);
                spawnNextFloatingItem(a, -c);
            }
            if (w >= 3) {
                a = r(0.5f, 1.f);
                c = r(0.2f, 1.f);
                spawnNextFloatingItem(-a, c);
            }
            break;
        }
    }

    const itemlinks::RaftBounds b = itemlinks::raftBounds();
    // Difficulty scales the wait only for rafts of more than 30 elements. Smaller rafts wait 5 to
    // 30, or at least 10 once 100 planks are held. The countdown is set afresh, so time overrun in
    // the last frame is not carried over.
    if (b.elements > 30) {
        timeUntilNextItem = r(10.f, 30.f) * itemlinks::difficultyFactor();
    } else {
        const bool richInPlanks =
            InventorySystem::Singleton && InventorySystem::Singleton->getItemCount(ItemType::Plank) >= 100;
        timeUntilNextItem = richInPlanks ? r(10.f, 30.f) : r(5.f, 30.f);
    }
}

GameObject* ItemSystem::netSpawnItem(float x, float y, float z, int t) {
    if (itemPrefabs.empty()) {
        debugLog().debug("ItemSystem: no floating item templates");
        return nullptr;
    }
    // The network id t decides both template and yaw, so equal template lists give equal items.
    // With 5 templates, t = 725 picks index 0 and a yaw of 5 degrees.
    GameObject* tmpl = itemPrefabs[static_cast<size_t>(wrap(t, static_cast<int>(itemPrefabs.size())))].get();
    if (!tmpl) return nullptr;
    GameObject* go = spawnFrom(tmpl, {x, y, z}, static_cast<float>(wrap(t, 360)));
    if (Item* it = go->getComponent<Item>()) {
        // removeNetowkredItem finds the item again by this value.
        it->spawnTime = t;
        it->startZ = z;
    }
    return go;
}

void ItemSystem::removeNetowkredItem(int cnt) {
    // Goes through the whole list without stopping at the first match, so every item with this id
    // is removed. An unknown id removes nothing and is still logged.
    for (Item* it : floatingItems()) {
        if (it->spawnTime != cnt) continue;
        // The player system lets a hook that holds the item go first; it arrives with the player.
        Destroy(it->gameObject());
    }
    debugLog().debug("Networked object item removal - " + std::to_string(cnt));
}

// ---------------------------------------------------------------------------------------------
// Placeable kinds

GameObject* ItemSystem::findPrefabForItemType(ItemType it) const {
    // Stays null for kinds that have no placeable template, which separates an unsupported kind
    // from a template that cannot be found.
    const char* name = nullptr;
    switch (it) {
        case ItemType::WaterPurifier:
            name = "pfb_waterPurifier";
            break;
        case ItemType::Cooker:
            name = "pfb_cooker";
            break;
        case ItemType::SeedPot:
            name = "pfb_seedBox";
            break;
        case ItemType::PalmBox:
            name = "pfb_palmBox";
            break;
        case ItemType::Table:
            name = "pfb_table";
            break;
        case ItemType::Bench:
            name = "pfb_bench";
            break;
        case ItemType::Chair:
            name = "pfb_chair";
            break;
        case ItemType::StandingTorch:
            name = "pfb_standingTorch";
            break;
        case ItemType::Chest:
            name = "pfb_chest";
            break;
        case ItemType::Bed:
            name = "pfb_bed";
            break;
        default:
            break;
    }
    if (!name) {
        debugLog().debug("findPrefabForItemType: unsupported item type " + std::string(itemTypeName(it)));
        return nullptr;
    }
    // The placeable templates are the template objects named after the player system's fields.
    return engine().templates.find(name, true);
}

GameObject* ItemSystem::createItemOfType(ItemType it) {
    GameObject* tmpl = findPrefabForItemType(it);
    // Callers must expect null, both for a kind that cannot be placed and for a missing template.
    if (!tmpl) {
        debugLog().debug("createItemOfType: failed to create object of type " +
                         std::string(itemTypeName(it)));
        return nullptr;
    }
    GameObject* go = Instantiate(*tmpl);
    // The caller positions it, then activates it.
    go->setActive(false);
    // Loaded and remote placements join the player's registry of placed objects.
    if (!go->getComponent<PlacedItem>()) go->addComponent<PlacedItem>()->type = it;
    // By now the object has its PlacedItem, so findItemTypeForObject can already name its kind. A
    // PlacedItem that came with the template keeps its own type.
    ports::playerHand().registerPlacedObject(go);
    return go;
}

ItemType ItemSystem::findItemTypeForObject(const GameObject* go) {
    // A null object and one without a PlacedItem give the same answer, None.
    if (!go) return ItemType::None;
    // Recognised by the device and furniture components, which arrive with the devices; until
    // then (and for furniture that has none) by the kind the object was placed or made as.
    if (const PlacedItem* p = go->getComponent<PlacedItem>()) return p->type;
    return ItemType::None;
}
