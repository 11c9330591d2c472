/*
 * Turns hexadecimal text into bytes and builds one richly filled map, so that tests can spell out
 * expected bytes and have a world with varied content to encode. The two functions share no state,
 * and each call returns a fresh value that the caller may change.
 */
#include "formats/MapSamples.h"

#include <stdexcept>

// Pairs digits from left to right, high digit first, so "1F" gives 1 * 16 + 15 = 31. Text without
// digits gives an empty vector.
std::vector<uint8_t> hexBytes(std::string_view text) {
    std::vector<uint8_t> out;
    // The high digit waiting for its partner, or -1 when none waits. Skipped characters leave it
    // alone, so "1 F" still makes one byte.
    int hi = -1;
    for (char c : text) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else if (c == ' ' || c == '\n' || c == '|')
            continue;
        else
            throw std::invalid_argument("not a hex digit");
        if (hi < 0) {
            hi = v;
        } else {
            out.push_back(static_cast<uint8_t>(hi * 16 + v));
            hi = -1;
        }
    }
    if (hi >= 0) throw std::invalid_argument("odd number of hex digits");
    return out;
}

MapData fullWorld() {
    MapData m;
    m.version = kMapVersionCurrent;
    m.playerPos = {3.5f, 1.25f, -7.75f};
    m.cameraRot = {0.1f, 0.7f, -0.05f, 0.7f};
    m.rotX = -12.5f;
    m.rotY = 271.f;
    m.health = {100, 61.5f};
    m.food = {100, 0};
    m.drink = {120, 33.25f};
    m.inventory = {{ItemType::Hook, 1},  {ItemType::Plank, 37},  {ItemType::Scrap, 4},
                   {ItemType::Plank, 0}, {ItemType::Potato, 12}, {ItemType::Axe, 1}};
    m.activeItem = ItemType::Axe;
    m.quickBar = {ItemType::None, ItemType::Hook,   ItemType::Axe,
                  ItemType::None, ItemType::Potato, ItemType::None};
    // Starts at 1, leaving out the type with value 0. For k = 1 the four numbers are -4, 1, -1 and
    // 1.
    for (int k = 1; k < kBuildableTypeCount; ++k)
        m.raft.push_back({static_cast<BuildableType>(k), k - 5, k % 3, -k, k % 4});

    MapObject purifier;
    purifier.kind = ItemType::WaterPurifier;
    purifier.pos = {1, 0.5f, 1};
    purifier.rot = {0, 0.38268343f, 0, 0.9238795f};
    purifier.purifier = {1, 12.75f};

    MapObject cooker;
    cooker.kind = ItemType::Cooker;
    cooker.pos = {0, 0.5f, 1};
    cooker.cooker = {2, ItemType::TenchFish, -0.25f};

    MapObject seeds;
    seeds.kind = ItemType::SeedPot;
    seeds.pos = {-1, 0.5f, 0};
    seeds.seedBox.slots = {
        {{ItemType::Potato, 100.5f, 210.f}, {ItemType::None, 0, 0}, {ItemType::Potato, -1.f, 190.f}}};

    MapObject palm;
    palm.kind = ItemType::PalmBox;
    palm.pos = {2, 0.5f, -1};
    palm.palmBox = {2, 3, 250.f, 0.f};

    MapObject chest;
    chest.kind = ItemType::Chest;
    chest.pos = {0, 0.5f, -1};
    chest.rot = {0, 1, 0, 0};
    chest.chest = {{ItemType::Plank, 100}, {ItemType::Plank, 50}, {ItemType::Rope, 3}};

    m.objects = {purifier, cooker, seeds, palm, chest};
    // These kinds keep their default device state. The enum value serves as x, so no two of them
    // share a spot.
    for (ItemType t :
         {ItemType::Table, ItemType::Bench, ItemType::Chair, ItemType::StandingTorch, ItemType::Bed}) {
        MapObject o;
        o.kind = t;
        o.pos = {static_cast<float>(static_cast<int>(t)), 0.5f, 2};
        m.objects.push_back(o);
    }
    return m;
}
