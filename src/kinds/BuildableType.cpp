/*
 * Converts raft element kinds to their names and back through one table indexed by the
 * enumeration's number.
 */
#include "kinds/BuildableType.h"

#include <array>

namespace {
// Must keep the order of the enumeration, since position is the number: entry 3, "Wall", is
// BuildableType::Wall.
constexpr std::array<std::string_view, kBuildableTypeCount> kNames = {
    "Bad",  "Floor",  "Stairs",           "Wall",   "Floor_Catcher", "WallBalustrade", "WallWithWindow",
    "Door", "Pillar", "PillarHorizontal", "Ladder",
};
}  // namespace

std::string_view buildableTypeName(BuildableType t) {
    const int i = static_cast<int>(t);
    return (i >= 0 && i < kBuildableTypeCount) ? kNames[static_cast<size_t>(i)] : std::string_view{};
}

std::optional<BuildableType> buildableTypeFromName(std::string_view name) {
    for (int i = 0; i < kBuildableTypeCount; ++i)
        if (kNames[static_cast<size_t>(i)] == name) return static_cast<BuildableType>(i);
    return std::nullopt;
}
