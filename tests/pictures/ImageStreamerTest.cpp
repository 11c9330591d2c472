// Web pictures: fetched once, kept in memory and as PNG files, served here by a local HTTP
// server. The scene holds what the game gives the streamer: the director that widgets ask for
// it, and the web.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/CoreGameplay.h"
#include "engine/CurlWebDownloader.h"
#include "engine/Paths.h"
#include "pictures/ImageStreamer.h"
#include "pictures/PictureTestSupport.h"
#include "pictures/StreamableImage.h"
#include "support/EngineFixture.h"
#include "support/LocalHttpServer.h"

namespace {

class ImageStreamerTest : public EngineFixture {
protected:
    TempDir data;
    LocalHttpServer server;
    ImageStreamer* streamer_ = nullptr;

    void SetUp() override {
        // Clears static state before the new engine is built, so nothing carries over from an
        // earlier test.
        Engine::resetStatics();
        Engine::Options o;
        o.dataDir = data.path;
        engine_ = std::make_unique<Engine>(o);
        // Downloads go through real HTTP to the local server, which lets the tests count requests.
        engine_->web = std::make_unique<CurlWebDownloader>();
        CoreGameplay* director = eng().scene.createObject("CoreGameplay")->addComponent<CoreGameplay>();
        streamer_ = eng().scene.createObject("ImageStreamer")->addComponent<ImageStreamer>();
        director->imageStreamer.reset(streamer_);
    }
    ImageStreamer& streamer() { return *streamer_; }
    std::string path(const std::string& name) { return data.file(name); }
    // Runs one engine frame per round. The leading :: is needed because this member hides the free
    // function of the same name.
    bool framesUntil(const std::function<bool()>& done) {
        return ::framesUntil([&] { frames(1); }, done);
    }
    // Also true while the table is still empty, so the tests pair it with a request count to be
    // sure that a download has begun.
    bool nothingProcessing() {
        for (const ItemImg& i : streamer().ImgTab)
            if (i.IsProcessing) return false;
        return true;
    }
    StreamableImage* widget(const std::string& key, const std::string& link) {
        return pictureWidget(eng().scene, key, link);
    }
};

}  // namespace

// The second widget asks while the first one's download is under way. It starts no download of its
// own and is not remembered for later; only its next OnShow finds the finished picture, and both
// then share one texture.
TEST_F(ImageStreamerTest, TwoWidgetsOfOnePictureInOneFrameLeaveTheSecondEmptyUntilShownAgain) {
    server.set("/pic.png", {200, pictureBytes(99)});
    StreamableImage* first = widget("pic", server.url("/pic.png"));
    StreamableImage* second = widget("pic", server.url("/pic.png"));
    first->OnShow();
    second->OnShow();
    ASSERT_TRUE(framesUntil([&] { return first->texture != nullptr; }));
    EXPECT_FALSE(second->texture);
    EXPECT_EQ(server.requests("/pic.png"), 1);
    second->OnShow();
    EXPECT_EQ(second->texture, first->texture);
}

TEST_F(ImageStreamerTest, AFailedDownloadLeavesThePictureEmptyAndIsTriedAgain) {
    StreamableImage* w = widget("missing", server.url("/missing.png"));
    w->OnShow();
    // The server counts a request before the streamer has dealt with the reply, so both conditions
    // are needed.
    ASSERT_TRUE(framesUntil([&] { return server.requests("/missing.png") == 1 && nothingProcessing(); }));
    EXPECT_FALSE(w->texture);
    EXPECT_FALSE(files::exists(path("simgs/missing.png")));

    // This download succeeds but its content does not decode. It must count as a failure too, so
    // the next OnShow asks a third time.
    server.set("/missing.png", {200, "this is no picture"});
    w->OnShow();
    ASSERT_TRUE(framesUntil([&] { return server.requests("/missing.png") == 2 && nothingProcessing(); }));
    EXPECT_FALSE(w->texture);

    server.set("/missing.png", {200, pictureBytes(7)});
    w->OnShow();
    ASSERT_TRUE(framesUntil([&] { return w->texture != nullptr; }));
    EXPECT_EQ(server.requests("/missing.png"), 3);
}

TEST_F(ImageStreamerTest, ACacheFileBeyondTheSizeLimitIsNotReadButFetchedAgain) {
    server.set("/big.png", {200, pictureBytes(50)});
    {
        // Seeking past the limit and writing one byte gives a file of the limit plus 11 bytes
        // without filling it. The name is the widget's key, which is how the streamer finds it,
        // and the block closes the file before the widget is shown.
        std::ofstream f(path("simgs/big.png"), std::ios::binary);
        f.seekp(static_cast<std::streamoff>(imagefiles::kMaxPictureFileBytes) + 10);
        f.put(0);
    }
    StreamableImage* w = widget("big", server.url("/big.png"));
    w->OnShow();
    ASSERT_TRUE(framesUntil([&] { return w->texture != nullptr; }));
    EXPECT_EQ(server.requests("/big.png"), 1);
    bool told = false;
    // Matches the start of the line only; the size that follows is left open.
    for (const std::string& l : eng().log.recent())
        told |= l.rfind("ImageStreamer: the cached picture big cannot be used (it is ", 0) == 0;
    EXPECT_TRUE(told);
    // The fetched picture has replaced the oversized file: a 4 x 3 PNG takes far less than 1000
    // bytes.
    EXPECT_LT(std::filesystem::file_size(path("simgs/big.png")), 1000u);
}
