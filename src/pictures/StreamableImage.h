#pragma once
#include <string>

#include "core/UIElements.h"
#include "engine/Component.h"
#include "pictures/ImageFiles.h"

struct ItemImg;

// A picture widget that fills itself from the web the first time it is shown.
class StreamableImage : public ComponentT<StreamableImage> {
public:
    std::string Name;  // the picture's key, also its cache file name
    std::string Link;  // where to download it from
    UIImage img;
    MapTexture texture;           // the image element's picture; empty until filled
    ItemImg* streamer = nullptr;  // kept for the scene's sake; streaming does not use it

    // Asks the director's streamer for the picture unless it already has one.
    void OnShow();
    void fill(const MapTexture& tex);
};
