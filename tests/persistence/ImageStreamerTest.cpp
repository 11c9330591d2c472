// Preview pictures from the web: fetched once, kept in memory and as PNG files, served here by a
// local HTTP server.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "content/MapContent.h"
#include "core/CoreGameplay.h"
#include "engine/CurlWebDownloader.h"
#include "engine/GameObject.h"
#include "persistence/BuiltInMapsWindow.h"
#include "persistence/LocalHttpServer.h"
#include "persistence/MapGameFixture.h"
#include "pictures/ImageStreamer.h"
#include "pictures/StreamableImage.h"

namespace {

// The picture is one flat shade in all four channels, alpha included, and is really encoded as
// PNG, so it passes through the same decoding as a picture from the web. Two different shades give
// different pixels, which lets a test tell pictures apart.
std::string pictureBytes(uint8_t shade) {
    Image img;
    img.width = 4;
    img.height = 3;
    img.rgba.assign(4 * 3 * 4, shade);
    const std::vector<uint8_t> png = imagefiles::encodePng(img);
    return {png.begin(), png.end()};
}

class ImageStreamerTest : public MapGameFixture {
protected:
    LocalHttpServer server;

    // The window is looked up on each call, so a test that calls startGame() halfway through must
    // not keep an older reference. The result is dereferenced unchecked: a scene without the
    // window crashes the test instead of failing it.
    BuiltInMapsWindow& window() { return *eng().scene.findObjectOfType<BuiltInMapsWindow>(true); }
    ImageStreamer& streamer() { return *CoreGameplay::Singleton->imageStreamer.get(); }
    // Points every preview at the local server, each with a picture of its own.
    void servePreviews() {
        // The shade is raised before each use, so the first preview gets 80, the second 120 and
        // the third 160. The sum is kept in 8 bits: a sixth preview would wrap round to 24.
        uint8_t shade = 40;
        for (auto& e : window().entries) {
            const std::string p = "/" + e.preview->Name + ".png";
            server.set(p, {200, pictureBytes(shade += 40)});
            e.preview->Link = server.url(p);
        }
    }
    // Runs frames until `done` holds (downloads finish on their own thread), at most 10 s.
    bool framesUntil(const std::function<bool()>& done) {
        // The condition is tested before each frame, so one that already holds costs no frame.
        // 2000 rounds with a sleep of 5 ms make up the 10 s, to which the time of the frames
        // themselves is added.
        for (int i = 0; i < 2000; ++i) {
            if (done()) return true;
            frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // The frame of the last round may be the one that met the condition, so it is asked once
        // more.
        return done();
    }
    // An empty list counts as shown too; the exact number of downloads checked in the first test
    // rules that case out there.
    bool allShown() {
        for (auto& e : window().entries)
            if (!e.preview->texture) return false;
        return true;
    }
    // This also holds before a request has gone out, so callers join it with a request count.
    bool nothingProcessing() {
        for (const ItemImg& i : streamer().ImgTab)
            if (i.IsProcessing) return false;
        return true;
    }
    // Name is the key of the picture and of its cache file, simgs/<Name>.png, while Link says
    // where to fetch it. OnShow() is left to the caller, so nothing is asked for yet.
    StreamableImage* widget(const std::string& key, const std::string& link) {
        StreamableImage* w = eng().scene.createObject("w")->addComponent<StreamableImage>();
        w->Name = key;
        w->Link = link;
        return w;
    }
};

}  // namespace

TEST_F(ImageStreamerTest, PreviewsDownloadOnceThenComeFromMemoryAndAfterARestartFromDisk) {
    servePreviews();
    run("show-built-in-maps\n");
    ASSERT_TRUE(framesUntil([&] { return allShown(); }));
    // The pixels are copied, because they are compared after the restart with what comes back from
    // disk.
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
    // This widget has the key of a preview already loaded. No frame runs between OnShow() and the
    // check, so the texture has to be set within the call.
    StreamableImage* again = widget("premium_cozy_home", server.url("/premium_cozy_home.png"));
    again->OnShow();
    EXPECT_TRUE(again->texture);
    // One download for each of the three previews; neither the second showing nor the extra widget
    // has added one.
    EXPECT_EQ(streamer().downloadsStarted, 3);

    startGame();
    // The restarted game has previews of its own, so their links have to be pointed at the local
    // server again before they are shown.
    servePreviews();
    run("show-built-in-maps\n");
    // Read from the cached PNG files on the worker, while frames go on.
    EXPECT_FALSE(allShown());
    EXPECT_GT(streamer().picturesInWork(), 0u);
    ASSERT_TRUE(framesUntil([&] { return allShown(); }));
    EXPECT_EQ(streamer().downloadsStarted, 0);
    for (auto& e : window().entries) {
        // The server lives through the restart and set() does not reset its counts, so 1 covers
        // both games together.
        EXPECT_EQ(server.requests("/" + e.preview->Name + ".png"), 1) << e.preview->Name;
        EXPECT_EQ(e.preview->texture->rgba, pixels[e.preview->Name]) << e.preview->Name;
    }
}

TEST_F(ImageStreamerTest, TwoWidgetsOfOnePictureInOneFrameLeaveTheSecondEmptyUntilShownAgain) {
    server.set("/pic.png", {200, pictureBytes(99)});
    StreamableImage* first = widget("pic", server.url("/pic.png"));
    StreamableImage* second = widget("pic", server.url("/pic.png"));
    first->OnShow();
    // The key is already being fetched when the second widget asks. It starts no second request,
    // and it is not handed the picture when that arrives.
    second->OnShow();
    ASSERT_TRUE(framesUntil([&] { return first->texture != nullptr; }));
    EXPECT_FALSE(second->texture);
    EXPECT_EQ(server.requests("/pic.png"), 1);
    // The picture is in memory by now, so the second widget gets the same texture without a frame
    // in between.
    second->OnShow();
    EXPECT_EQ(second->texture, first->texture);
}

TEST_F(ImageStreamerTest, AFailedDownloadLeavesThePictureEmptyAndIsTriedAgain) {
    // The server has no answer for this path yet, so it replies with 404 and an empty body.
    StreamableImage* w = widget("missing", server.url("/missing.png"));
    w->OnShow();
    // The server counts a request before it sends the answer, so the count alone would end the
    // wait too early. The second condition waits until the streamer has dealt with the reply.
    ASSERT_TRUE(framesUntil([&] { return server.requests("/missing.png") == 1 && nothingProcessing(); }));
    EXPECT_FALSE(w->texture);
    EXPECT_FALSE(files::exists(path("simgs/missing.png")));

    // Now the transfer succeeds with status 200 and it is the decoding that fails, which must
    // leave the widget just as empty.
    server.set("/missing.png", {200, "this is no picture"});
    w->OnShow();
    ASSERT_TRUE(framesUntil([&] { return server.requests("/missing.png") == 2 && nothingProcessing(); }));
    EXPECT_FALSE(w->texture);

    server.set("/missing.png", {200, pictureBytes(7)});
    w->OnShow();
    ASSERT_TRUE(framesUntil([&] { return w->texture != nullptr; }));
    // One request for each OnShow(): neither kind of failure is remembered against the key.
    EXPECT_EQ(server.requests("/missing.png"), 3);
}

TEST_F(ImageStreamerTest, ACacheFileBeyondTheSizeLimitIsNotReadButFetchedAgain) {
    server.set("/big.png", {200, pictureBytes(50)});
    {
        std::ofstream f(path("simgs/big.png"), std::ios::binary);
        // Seeking past the end and writing one byte gives a file of the limit plus 11 bytes
        // without writing all that content. The inner scope closes the file before the streamer
        // looks at it.
        f.seekp(static_cast<std::streamoff>(imagefiles::kMaxPictureFileBytes) + 10);
        f.put(0);
    }
    StreamableImage* w = widget("big", server.url("/big.png"));
    w->OnShow();
    ASSERT_TRUE(framesUntil([&] { return w->texture != nullptr; }));
    EXPECT_EQ(server.requests("/big.png"), 1);
    bool told = false;
    // Only the start of the message is compared; what follows "(it is " is left open.
    for (const std::string& l : eng().log.recent())
        told |= l.rfind("ImageStreamer: the cached picture big cannot be used (it is ", 0) == 0;
    EXPECT_TRUE(told);
    // The downloaded picture has replaced the oversized file, and that must have happened by the
    // time the widget has its texture.
    EXPECT_LT(std::filesystem::file_size(path("simgs/big.png")), 1000u);
}

TEST_F(ImageStreamerTest, ThePreviewAddressIsASetting) {
    // The setting must be stored before startGame(), as it is the new game's previews that are
    // checked. The name and ".png" are appended to it directly, so it has to end with a slash.
    eng().prefs.setString(kMapPreviewUrlPref, server.url("/elsewhere/"));
    startGame();
    for (auto& e : window().entries)
        EXPECT_EQ(e.preview->Link, server.url("/elsewhere/" + e.preview->Name + ".png"));
}

TEST(CurlWebDownloaderTest, FetchesOverHttpOnlyAndAnswersOnTheCallingThread) {
    LocalHttpServer server;
    server.set("/a", {200, "hello"});
    CurlWebDownloader web;
    struct Result {
        bool done = false, ok = false;
        int status = 0;
        std::string body;
        std::thread::id thread;
    };
    Result a, missing, file;
    // The callback writes through a reference, so the Result must still exist when the answer is
    // delivered. It notes the thread it runs on for the check below.
    auto into = [](Result& r) {
        return [&r](bool ok, int status, std::string body) {
            r = {true, ok, status, std::move(body), std::this_thread::get_id()};
        };
    };
    web.get(server.url("/a"), into(a));
    web.get(server.url("/nothing"), into(missing));
    // Many Linux systems have this file, so a downloader that followed the scheme would come back
    // with text in the body.
    web.get("file:///etc/hostname", into(file));
    for (int i = 0; i < 2000 && !(a.done && missing.done && file.done); ++i) {
        // Answers are handed over inside poll(), which is why the callbacks run on the thread of
        // the test. Without this call none of the three would ever be done.
        web.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(a.done && missing.done && file.done);
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body, "hello");
    EXPECT_EQ(a.thread, std::this_thread::get_id());
    EXPECT_FALSE(missing.ok);
    // A 404 is a failure, yet its status still reaches the caller.
    EXPECT_EQ(missing.status, 404);
    EXPECT_FALSE(file.ok);
    EXPECT_TRUE(file.body.empty());
    EXPECT_EQ(web.pending(), 0u);
}

TEST(ImageFilesTest, OnlyPngAndJpegByTheirSignatureAndWithinTheLimitsDecode) {
    Image img;
    img.width = 5;
    img.height = 4;
    img.rgba.assign(5 * 4 * 4, 180);
    const std::vector<uint8_t> png = imagefiles::encodePng(img);
    const std::vector<uint8_t> jpg = imagefiles::encodeJpeg(img);
    auto bytes = [](std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    // A PNG whose header asks for 30000 x 30000 pixels (3.6 GB): refused before decoding.
    std::vector<uint8_t> hugePng = png;
    // In a PNG the signature takes 8 bytes, then come the chunk length and the name IHDR with 4
    // each, so the width is at 16 and the height at 20. Both are big-endian: 00 00 75 30 is 30000.
    for (int at : {16, 20}) {
        hugePng[at] = 0;
        hugePng[at + 1] = 0;
        hugePng[at + 2] = 0x75;
        hugePng[at + 3] = 0x30;
    }
    std::vector<uint8_t> cutJpg(jpg.begin(), jpg.begin() + static_cast<std::ptrdiff_t>(jpg.size() / 2));
    std::vector<uint8_t> noisyJpg = jpg;
    // The first 20 bytes stay as they are, so the data still starts as a JPEG and the damage
    // reaches the decoder itself.
    for (size_t i = 20; i < noisyJpg.size(); i += 7)
        noisyJpg[i] ^= 0x5A;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool decodes;
    };
    const Case cases[] = {
        {"a PNG", png, true},
        {"a JPEG", jpg, true},
        {"a BMP", bytes("BM\x3a\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0"), false},
        {"a 16-bit PPM", bytes("P6\n1 1\n65535\n\xff\xff\xff\xff\xff\xff"), false},
        {"an HDR", bytes("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 1\n\x02\x02\x00\x01"), false},
        {"a GIF", bytes("GIF89a\x01\0\x01\0\0\0\0;"), false},
        {"a PNG asking for 3.6 GB", hugePng, false},
        {"nothing", {}, false},
    };
    for (const Case& c : cases) {
        const auto d = imagefiles::decode(c.bytes);
        EXPECT_EQ(d.has_value(), c.decodes) << c.what;
        if (d) {
            // Users of a picture index by width and height, so the buffer must match them exactly:
            // 5 x 4 x 4 = 80 bytes for the two that decode.
            EXPECT_EQ(d->rgba.size(), static_cast<size_t>(d->width) * static_cast<size_t>(d->height) * 4)
                << c.what;
        }
    }
    // Noise inside a JPEG, or half of one, decodes to something or to nothing, never out of
    // bounds (the sanitizers watch).
    (void)imagefiles::decode(noisyJpg);
    (void)imagefiles::decode(cutJpg);
    const auto size = imagefiles::headerSize(jpg);
    ASSERT_TRUE(size);
    // Width comes first. The sides differ, so a swapped pair would be noticed.
    EXPECT_EQ(*size, std::pair(5, 4));
}

TEST(ImageFilesTest, PicturesWiderOrTallerThanTheLimitAreNoPicture) {
    struct Case {
        int w, h;
        bool decodes;
    };
    // The pictures are one pixel thick, so they stay small in memory, and it is the length of a
    // side that gets them refused, once for each direction.
    for (const Case& c :
         {Case{imagefiles::kMaxPictureSide, 1, true}, Case{imagefiles::kMaxPictureSide + 1, 1, false},
          Case{1, imagefiles::kMaxPictureSide + 1, false}}) {
        Image img;
        img.width = c.w;
        img.height = c.h;
        img.rgba.assign(static_cast<size_t>(c.w) * static_cast<size_t>(c.h) * 4, 200);
        const std::vector<uint8_t> png = imagefiles::encodePng(img);
        // The encoder has to accept the long sides; otherwise decode() would be refusing empty
        // input and the test would prove nothing.
        ASSERT_FALSE(png.empty());
        EXPECT_EQ(imagefiles::decode(png).has_value(), c.decodes) << c.w << "x" << c.h;
    }
}
