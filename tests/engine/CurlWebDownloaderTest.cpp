// The engine's web client against a local HTTP server.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/CurlWebDownloader.h"
#include "support/LocalHttpServer.h"

// Three requests run side by side: a page the server has, one it lacks and a file: URL. ok means
// more than that a reply came, since the 404 arrives with its status but with ok false.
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
    // The callback keeps a reference to its Result, so the Results must outlive the polling below.
    auto into = [](Result& r) {
        return [&r](bool ok, int status, std::string body) {
            r = {true, ok, status, std::move(body), std::this_thread::get_id()};
        };
    };
    web.get(server.url("/a"), into(a));
    web.get(server.url("/nothing"), into(missing));
    web.get("file:///etc/hostname", into(file));
    // Answers are handed over during poll(), so the loop has to keep calling it; 2000 rounds of 5
    // ms give up after about ten seconds.
    for (int i = 0; i < 2000 && !(a.done && missing.done && file.done); ++i) {
        web.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(a.done && missing.done && file.done);
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body, "hello");
    EXPECT_EQ(a.thread, std::this_thread::get_id());
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.status, 404);
    EXPECT_FALSE(file.ok);
    EXPECT_TRUE(file.body.empty());
    EXPECT_EQ(web.pending(), 0u);
}
