#pragma once
// The map side of the scene: the map system and the picture keeper, the texts they show, and the
// three built-in maps (their designs, gold and preview pictures). driftwood-mapkit builds the
// built-in map assets from the designs here at build time.
#include <string>
#include <vector>

#include "content/MapAssetContent.h"
#include "formats/map/MapData.h"

class CoreGameplay;
class Engine;
class Transform;

struct BuiltInMap {
    std::string assetName;  // the asset file, also the installed map's file name
    int goldAmount = 0;
    std::string previewKey;  // the preview picture's key (and cache file name)
    MapData design;
};

// Villa, raft house and cozy home, in the order the window lists them.
std::vector<BuiltInMap> builtInMaps();

// Where the preview pictures are fetched from: the preference "map_preview_url" when set, else
// this default; a picture's address is the base followed by its key and ".png".
inline constexpr const char* kMapPreviewUrlPref = "map_preview_url";
inline constexpr const char* kDefaultMapPreviewUrl = "https://previews.driftwood-game.net/maps/";
std::string mapPreviewLink(Engine& engine, const std::string& key);

// MapSystem (after the player systems) with its tuning, and the picture keeper.
void addMapSystem(Engine& engine, Transform* systemsContainer);
// The director's part: the asset key, the image streamer and the built-in maps window.
void setupMapDirector(Engine& engine, CoreGameplay* director);
