// The built-in maps window's preview pictures from the web: fetched once, kept in memory and as
// PNG files, served here by a local HTTP server.
#include <functional>
#include <map>

#include "content/MapContent.h"
#include "core/CoreGameplay.h"
#include "persistence/BuiltInMapsWindow.h"
#include "persistence/MapGameFixture.h"
#include "pictures/ImageStreamer.h"
#include "pictures/PictureTestSupport.h"
#include "pictures/StreamableImage.h"
#include "support/LocalHttpServer.h"

namespace {

class BuiltInMapPreviews : public MapGameFixture {
protected:
    LocalHttpServer server;

    BuiltInMapsWindow& window() { return *eng().scene.findObjectOfType<BuiltInMapsWindow>(true); }
    ImageStreamer& streamer() { return *CoreGameplay::Singleton->imageStreamer.get(); }
    // Points every preview at the local server, each with a picture of its own.
    void servePreviews() {
        uint8_t shade = 40;
        for (auto& e : window().entries) {
            const std::string p = "/" + e.preview->Name + ".png";
            server.set(p, {200, pictureBytes(shade += 40)});
            e.preview->Link = server.url(p);
        }
    }
    bool framesUntil(const std::function<bool()>& done) {
        return ::framesUntil([&] { frames(1); }, done);
    }
    bool allShown() {
        for (auto& e : window().entries)
            if (!e.preview->texture) return false;
        return true;
    }
    StreamableImage* widget(const std::string& key, const std::string& link) {
        return pictureWidget(eng().scene, key, link);
    }
};

}  // namespace

TEST_F(BuiltInMapPreviews, PreviewsDownloadOnceThenComeFromMemoryAndAfterARestartFromDisk) {
    servePreviews();
    run("show-built-in-maps\n");
    ASSERT_TRUE(framesUntil([&] { return allShown(); }));
    std::map<std::string, std::vector<uint8_t>> pixels;
    for (auto& e : window().entries) {
        pixels[e.preview->Name] = e.preview->texture->rgba;
        EXPECT_EQ(server.requests("/" + e.preview->Name + ".png"), 1) << e.preview->Name;
        EXPECT_EQ(e.preview->texture->width, 4);
        EXPECT_EQ(e.preview->img.color, Vec4(1.f));
        EXPECT_TRUE(files::exists(path("simgs/" + e.preview->Name + ".png")));
    }
    // Shown again, and a second widget of the same picture: both from memory, at once.
    run("show-built-in-maps\n");
    StreamableImage* again = widget("premium_cozy_home", server.url("/premium_cozy_home.png"));
    again->OnShow();
    EXPECT_TRUE(again->texture);
    EXPECT_EQ(streamer().downloadsStarted, 3);

    startGame();
    servePreviews();
    run("show-built-in-maps\n");
    // Read from the cached PNG files on the worker, while frames go on.
    EXPECT_FALSE(allShown());
    EXPECT_GT(streamer().picturesInWork(), 0u);
    ASSERT_TRUE(framesUntil([&] { return allShown(); }));
    EXPECT_EQ(streamer().downloadsStarted, 0);
    for (auto& e : window().entries) {
        EXPECT_EQ(server.requests("/" + e.preview->Name + ".png"), 1) << e.preview->Name;
        EXPECT_EQ(e.preview->texture->rgba, pixels[e.preview->Name]) << e.preview->Name;
    }
}

TEST_F(BuiltInMapPreviews, ThePreviewAddressIsASetting) {
    eng().prefs.setString(kMapPreviewUrlPref, server.url("/elsewhere/"));
    startGame();
    for (auto& e : window().entries)
        EXPECT_EQ(e.preview->Link, server.url("/elsewhere/" + e.preview->Name + ".png"));
}
