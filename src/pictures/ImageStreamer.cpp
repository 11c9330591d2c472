/*
 * Serves pictures by key from memory, then from the disk cache, then from the web.
 * RequestVisibleItemImg picks the source; cache reads and decoding run as jobs in `work_`, and
 * Update hands each finished one to finishWork, which stores the texture and fills the widget.
 * IsProcessing is set from the request until the load ends, so a path that gives up has to clear
 * it, or the key would never be tried again.
 */
#include "pictures/ImageStreamer.h"

#include <chrono>

#include "engine/Engine.h"
#include "engine/LocalFiles.h"
#include "engine/StaticReset.h"
#include "pictures/StreamableImage.h"

std::string ImageStreamer::ImgsPath;

namespace {
const StaticReset kRegistered([] { ImageStreamer::ImgsPath.clear(); });

// Starts `job` on a worker thread of its own.
template <typename F>
std::shared_ptr<std::future<std::optional<Image>>> inWork(F&& job) {
    // The explicit async policy matters: a deferred task would never report ready to the
    // zero-length wait in Update, and its picture would never be collected.
    return std::make_shared<std::future<std::optional<Image>>>(
        std::async(std::launch::async, std::forward<F>(job)));
}
}  // namespace

void ImageStreamer::Awake() {
    (void)kRegistered;
    // Without a cache directory the path stays empty, cachePath() returns "" and pictures are
    // neither read from nor written to disk.
    if (!engine().paths.cacheDir.empty()) {
        ImgsPath = engine().paths.cache("simgs");
        files::ensureDir(ImgsPath);
        // What a kill left half-written is of no use to anyone.
        localfiles::removeStaleTemporaries(ImgsPath);
    }
}

std::string ImageStreamer::cachePath(const std::string& key) {
    if (ImgsPath.empty() || !files::isPlainFileName(key)) return "";
    return ImgsPath + "/" + key + ".png";
}

MapTexture ImageStreamer::LoadImgFromFileExt(const std::string& path) {
    return imagefiles::loadFile(path);
}

// The pointer leads into a vector, so adding an entry can invalidate it. Later steps therefore
// carry the key and look the entry up again.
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
    // Set before any load starts, since startDownload may clear it at once when there is no web
    // access or link.
    e->IsProcessing = true;

    const std::string cache = cachePath(key);
    if (!cache.empty() && files::exists(cache)) {
        // The worker writes this text and finishWork reads it only after the future is ready, so
        // it needs no lock.
        auto why = std::make_shared<std::string>();
        work_.push_back({key, item->Link, true, Ref<StreamableImage>(item),
                         inWork([cache, why] { return imagefiles::readFile(cache, why.get()); }), why});
        return;
    }
    startDownload(key, item->Link, Ref<StreamableImage>(item));
}

void ImageStreamer::startDownload(const std::string& key, const std::string& link,
                                  Ref<StreamableImage> widget) {
    ItemImg* e = find(key);
    if (!e) return;
    if (!engine().web || link.empty()) {
        e->IsProcessing = false;
        return;
    }
    ++downloadsStarted;
    Ref<ImageStreamer> self(this);
    // Holds Refs instead of bare pointers, as the answer comes later; it is dropped when `self` no
    // longer yields a streamer.
    engine().web->get(link, [self, widget, key](bool ok, int /*status*/, std::string body) {
        if (ImageStreamer* s = self.get()) s->finishDownload(key, ok, std::move(body), widget);
    });
}

void ImageStreamer::finishDownload(const std::string& key, bool ok, std::string body,
                                   Ref<StreamableImage> widget) {
    ItemImg* e = find(key);
    if (!e) return;
    if (!ok || body.empty() || body.size() > imagefiles::kMaxPictureFileBytes) {
        e->IsProcessing = false;  // silent: a later OnShow tries again
        return;
    }
    // Decoded and written to the cache on the worker; only what decodes is kept.
    const std::string cache = cachePath(key);
    // The job owns the body and a copy of the cache path, so it touches nothing of the streamer's.
    // With fromCache false, a failed decode is not fetched again.
    work_.push_back(
        {key, "", false, widget, inWork([body = std::move(body), cache] {
             auto img = imagefiles::decode({reinterpret_cast<const uint8_t*>(body.data()), body.size()});
             if (img && !cache.empty()) {
                 const std::vector<uint8_t> png = imagefiles::encodePng(*img);
                 // encodePng returns nothing on failure, and an empty cache file would only fail
                 // to decode in a later run.
                 if (!png.empty())
                     files::writeAtomic(cache, {reinterpret_cast<const char*>(png.data()), png.size()});
             }
             return img;
         }),
         nullptr});
}

void ImageStreamer::Update() {
    for (size_t i = 0; i < work_.size();) {
        if (work_[i].pixels->wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            ++i;
            continue;
        }
        // Taken out of the list before finishWork runs, because that can start a download, and a
        // finished download adds to `work_`. `i` stays put, as the next job has moved into its
        // place.
        Work w = std::move(work_[i]);
        work_.erase(work_.begin() + static_cast<std::ptrdiff_t>(i));
        finishWork(w, w.pixels->get());
    }
}

void ImageStreamer::finishWork(Work& w, std::optional<Image> img) {
    ItemImg* e = find(w.key);
    if (!e) return;
    if (!img) {
        // An unreadable cache file is fetched again; a download that is no picture stays empty.
        if (w.fromCache) {
            debugLog().debug("ImageStreamer: the cached picture " + w.key + " cannot be used (" +
                             (w.why ? *w.why : "") + "); it is fetched again");
            // IsProcessing stays set across this handover. The retry happens once only, since the
            // download's job is not marked as coming from the cache.
            startDownload(w.key, w.link, w.widget);
            return;
        }
        e->IsProcessing = false;
        return;
    }
    auto tex = std::make_shared<const Image>(std::move(*img));
    e->tex = tex;
    e->IsProcessing = false;
    // The widget may be gone by now; the texture stays in the table for the next request.
    if (StreamableImage* widget = w.widget.get()) widget->fill(tex);
}
