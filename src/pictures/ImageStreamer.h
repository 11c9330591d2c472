#pragma once
#include <string>
#include <vector>

#include "engine/Component.h"
#include "pictures/ImageFiles.h"

class StreamableImage;

// One entry of the streamer's memory cache.
struct ItemImg {
    std::string Name;
    std::string Link;  // not used for streaming
    bool IsProcessing = false;
    MapTexture tex;
};

// Fetches each web picture once, keeps it in memory for the run and as PNG on disk for later
// runs, and fills the widgets that ask for it.
class ImageStreamer : public ComponentT<ImageStreamer> {
public:
    // The data directory + "/simgs", made when the streamer starts.
    static std::string ImgsPath;
    std::vector<ItemImg> ImgTab;
    // Downloads started (for tests and the log).
    int downloadsStarted = 0;

    void Awake() override;
    void RequestVisibleItemImg(StreamableImage* item);
    static MapTexture LoadImgFromFileExt(const std::string& path);
    // The cache file of a key; empty when the key cannot be a file name.
    static std::string cachePath(const std::string& key);

private:
    ItemImg* find(const std::string& key);
    void finishDownload(const std::string& key, bool ok, const std::string& body,
                        Ref<StreamableImage> widget);
};
