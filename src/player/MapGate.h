#pragma once
// The player's side of the map system, which lives with the saved games: whether a map is being
// played, and the two ways back after a death. While the map system is not part of the build, the
// player acts as if a map were always loaded and restores itself.
namespace playermap {
bool isMapReady();
// Put the player back after a declined revival (inventory lost) or a watched advert (kept).
void restorePlayerAfterDeath();
void restorePlayerNiceAfterDeath();
}  // namespace playermap
