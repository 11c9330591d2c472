#pragma once
#include <future>
#include <memory>
#include <optional>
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
// runs, and fills the widgets that ask for it. Reading and decoding happen on a worker thread, so
// no frame waits for a picture; the main thread only takes the finished pixels.
class ImageStreamer : public ComponentT<ImageStreamer> {
public:
    // The data directory + "/simgs", made when the streamer starts.
    static std::string ImgsPath;
    std::vector<ItemImg> ImgTab;
    // Downloads started (for tests and the log).
    int downloadsStarted = 0;

    void Awake() override;
    void Update() override;
    void RequestVisibleItemImg(StreamableImage* item);
    // Pictures being read or decoded on the worker (for tests).
    size_t picturesInWork() const { return work_.size(); }
    static MapTexture LoadImgFromFileExt(const std::string& path);
    // The cache file of a key; empty when the key cannot be a file name.
    static std::string cachePath(const std::string& key);

private:
    struct Work {
        std::string key;
        std::string link;  // where to fetch it when the cache file does not decode
        bool fromCache = false;
        Ref<StreamableImage> widget;
        // Shared so that the component stays copyable (templates are copied whole).
        std::shared_ptr<std::future<std::optional<Image>>> pixels;
        // Why a cache file gave no picture (written by the worker before it finishes).
        std::shared_ptr<std::string> why;
    };

    ItemImg* find(const std::string& key);
    void startDownload(const std::string& key, const std::string& link, Ref<StreamableImage> widget);
    void finishDownload(const std::string& key, bool ok, std::string body, Ref<StreamableImage> widget);
    void finishWork(Work& w, std::optional<Image> img);

    std::vector<Work> work_;
};
