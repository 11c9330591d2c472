#pragma once
#include <optional>
#include <string>

#include "core/SceneSingleton.h"
#include "engine/Component.h"
#include "pictures/ImageFiles.h"

// One picture per map for the map list, taken through the main camera.
class InGameScreenshoot : public ComponentT<InGameScreenshoot>, public SceneSingleton<InGameScreenshoot> {
public:
    // The data directory + "/mapimgs", made when the component comes to life.
    static std::string ImgsPath;

    std::string screenshootName;

    ~InGameScreenshoot() override;
    void Awake() override;

    // Renders and stores the picture of a map. The empty name does nothing; an absent one writes
    // the picture of the unnamed map (".jpg"). True when a picture was written.
    bool TakeMapScreenshoot(const std::optional<std::string>& mapName);
    // The stored picture, or nothing for an empty name or a missing picture.
    MapTexture GetMapScreenshoot(const std::string& mapName) const;
    static MapTexture LoadImgFromFileExt(const std::string& path);
    static std::string pathFor(const std::string& mapName);
};
