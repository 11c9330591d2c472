/*
 * Fills picture widgets from three places in turn: the table in memory, PNG files in the cache
 * directory, then the web. RequestVisibleItemImg fills at once from the first two; a download ends
 * in finishDownload, which puts the picture in the cache and the table before filling the widget.
 * ImgTab holds one entry per key, whose IsProcessing flag keeps a second load of that key from
 * starting.
 */
#include "persistence/ImageStreamer.h"

#include "engine/Engine.h"
#include "persistence/StreamableImage.h"

std::string ImageStreamer::ImgsPath;

namespace {
const bool kRegistered = [] {
    Engine::registerStaticReset([] { ImageStreamer::ImgsPath.clear(); });
    return true;
}();
}  // namespace

void ImageStreamer::Awake() {
    (void)kRegistered;
    if (!engine().paths.cacheDir.empty()) {
        ImgsPath = engine().paths.cache("simgs");
        files::ensureDir(ImgsPath);
    }
}

std::string ImageStreamer::cachePath(const std::string& key) {
    // Without a cache directory, or with a key that is no plain file name, the empty result makes
    // both callers skip the disk. Otherwise the key "raft" gives ImgsPath + "/raft.png".
    if (ImgsPath.empty() || !files::isPlainFileName(key)) return "";
    return ImgsPath + "/" + key + ".png";
}

MapTexture ImageStreamer::LoadImgFromFileExt(const std::string& path) {
    return imagefiles::loadFile(path);
}

ItemImg* ImageStreamer::find(const std::string& key) {
    for (ItemImg& e : ImgTab)
        if (e.Name == key) return &e;
    return nullptr;
}

void ImageStreamer::RequestVisibleItemImg(StreamableImage* item) {
    if (!item) return;
    const std::string key = item->Name;
    ItemImg* e = find(key);
    if (e && e->IsProcessing) return;  // the load under way will not fill this widget
    if (e && e->tex) {
        item->fill(e->tex);
        return;
    }
    if (!e) {
        ImgTab.push_back(ItemImg{key, "", false, nullptr});
        e = &ImgTab.back();
    }
    // Each way out below has to clear this flag or leave it to finishDownload; left set, it would
    // turn away later requests for the key.
    e->IsProcessing = true;

    const std::string cache = cachePath(key);
    if (!cache.empty() && files::exists(cache)) {
        if (MapTexture tex = LoadImgFromFileExt(cache)) {
            e->tex = tex;
            e->IsProcessing = false;
            item->fill(tex);
            return;
        }
        // An unreadable cache file is fetched again.
    }
    if (!engine().web || item->Link.empty()) {
        e->IsProcessing = false;
        return;
    }
    ++downloadsStarted;
    Ref<ImageStreamer> self(this);
    Ref<StreamableImage> widget(item);
    // The streamer or the widget may be gone when the reply arrives, so the callback holds Refs
    // and tests them.
    engine().web->get(item->Link, [self, widget, key](bool ok, int /*status*/, std::string body) {
        if (ImageStreamer* s = self.get()) s->finishDownload(key, ok, body, widget);
    });
}

void ImageStreamer::finishDownload(const std::string& key, bool ok, const std::string& body,
                                   Ref<StreamableImage> widget) {
    ItemImg* e = find(key);
    if (!e) return;
    e->IsProcessing = false;
    if (!ok || body.empty()) return;  // silent: a later OnShow tries again
    auto img = imagefiles::decode({reinterpret_cast<const uint8_t*>(body.data()), body.size()});
    if (!img) return;
    auto tex = std::make_shared<const Image>(std::move(*img));
    const std::string cache = cachePath(key);
    if (!cache.empty()) {
        const std::vector<uint8_t> png = imagefiles::encodePng(*tex);
        // A failed cache write is ignored: the picture still reaches the table and the widget.
        if (!png.empty()) files::writeAtomic(cache, {reinterpret_cast<const char*>(png.data()), png.size()});
    }
    e->tex = tex;
    if (StreamableImage* w = widget.get()) w->fill(tex);
}
