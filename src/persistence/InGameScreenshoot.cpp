/*
 * Stores one JPEG per map name in a folder of the data directory and reads it back. Awake has to
 * run first, because it sets ImgsPath, and both taking and fetching a picture refuse while that is
 * empty. TakeMapScreenshoot renders the main camera off screen, encodes the image and writes it to
 * the path from pathFor, where GetMapScreenshot looks for it.
 */
#include "persistence/InGameScreenshoot.h"

#include "engine/Engine.h"
#include "persistence/MapSystem.h"

std::string InGameScreenshoot::ImgsPath;

namespace {
const StaticReset kRegistered([] { InGameScreenshoot::ImgsPath.clear(); });
}  // namespace

InGameScreenshoot::~InGameScreenshoot() = default;

void InGameScreenshoot::Awake() {
    (void)kRegistered;
    Singleton = this;
    if (!engine().paths.dataDir.empty()) {
        ImgsPath = engine().paths.data("mapimgs");
        files::ensureDir(ImgsPath);
    }
}

std::string InGameScreenshoot::pathFor(const std::string& mapName) {
    return ImgsPath + "/" + mapName + ".jpg";
}

bool InGameScreenshoot::TakeMapScreenshoot(const std::optional<std::string>& mapName) {
    if (mapName && mapName->empty()) return false;
    const std::string name = mapName.value_or("");
    if (!MapSystem::isValidMapName(name) || ImgsPath.empty()) return false;
    // Set before the checks below, so it names the picture last attempted, whether or not it was
    // written.
    screenshootName = pathFor(name);
    Camera* cam = engine().mainCamera.get();
    IOffscreenRenderer* off = engine().render.offscreen;
    if (!off || !cam) {
        // Headless: there is nothing to render with.
        debugLog().debug("TakeMapScreenshoot: no renderer, no picture for " + screenshootName);
        return false;
    }
    // Half the screen is plenty for the preview column.
    const int w = engine().render.screenWidth / 2;
    const int h = engine().render.screenHeight / 2;
    Image img;
    // A 1280x720 screen gives 640x360; a side of 1 pixel halves to 0 and is refused before the
    // capture.
    if (w <= 0 || h <= 0 || !off->capture(*cam, w, h, img)) {
        debugLog().debug("TakeMapScreenshoot: the capture failed for " + screenshootName);
        return false;
    }
    const std::vector<uint8_t> jpg = imagefiles::encodeJpeg(img);
    std::string error;
    // An empty encoding is not written, so an earlier picture of the map stays.
    if (jpg.empty() || !files::writeAtomic(screenshootName,
                                           {reinterpret_cast<const char*>(jpg.data()), jpg.size()}, &error)) {
        debugLog().debug("TakeMapScreenshoot: could not write " + screenshootName + " " + error);
        return false;
    }
    return true;
}

MapTexture InGameScreenshoot::GetMapScreenshoot(const std::string& mapName) const {
    if (mapName.empty() || !MapSystem::isValidMapName(mapName) || ImgsPath.empty()) return nullptr;
    const std::string p = pathFor(mapName);
    // A map without a picture goes unlogged; a file that is there but does not load is logged
    // below.
    if (!files::exists(p)) return nullptr;
    std::string why;
    MapTexture tex = imagefiles::loadFile(p, &why);
    if (!tex) debugLog().debug("GetMapScreenshoot: the picture of " + mapName + " cannot be shown: " + why);
    return tex;
}

MapTexture InGameScreenshoot::LoadImgFromFileExt(const std::string& path) {
    return imagefiles::loadFile(path);
}
