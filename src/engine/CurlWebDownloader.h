#pragma once
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "engine/Services.h"

// Web downloads over libcurl. One worker thread fetches the requests in order; finished ones wait
// until poll(), which runs their callbacks on the main thread.
class CurlWebDownloader : public IWebDownloader {
public:
    // Downloads larger than this are refused (pictures are far smaller).
    static constexpr size_t kMaxBodyBytes = 16u << 20;
    static constexpr long kConnectTimeoutSeconds = 10;
    static constexpr long kTotalTimeoutSeconds = 60;

    CurlWebDownloader();
    ~CurlWebDownloader() override;
    CurlWebDownloader(const CurlWebDownloader&) = delete;
    CurlWebDownloader& operator=(const CurlWebDownloader&) = delete;

    void get(const std::string& url, Done done) override;
    void poll() override;
    // Requests given but not yet delivered.
    size_t pending() const;

private:
    struct Job {
        std::string url;
        Done done;
        bool ok = false;
        int status = 0;
        std::string body;
    };
    void run();
    void fetch(Job& job);

    mutable std::mutex mu_;
    std::condition_variable cv_;
    std::deque<Job> queue_;
    std::deque<Job> finished_;
    size_t inFlight_ = 0;
    bool stop_ = false;
    std::thread worker_;
};
