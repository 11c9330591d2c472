#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

// Raft element kinds. The numbers are stored in map files and sent to peers: never renumber.
enum class BuildableType : int32_t {
    Bad = 0,
    Floor,
    Stairs,
    Wall,
    Floor_Catcher,
    WallBalustrade,
    WallWithWindow,
    Door,
    Pillar,
    PillarHorizontal,
    Ladder,
};

constexpr int kBuildableTypeCount = 11;

std::string_view buildableTypeName(BuildableType t);
std::optional<BuildableType> buildableTypeFromName(std::string_view name);
