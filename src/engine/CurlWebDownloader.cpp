/*
 * Runs web requests one at a time on a worker thread and hands the results to whichever thread
 * calls poll(). get() puts a job on queue_, run() takes it and lets fetch() fill in the outcome,
 * and the job then waits in finished_ for its callback. mu_ guards both queues, inFlight_ and
 * stop_, and is held neither during a transfer nor during a callback.
 */
#include "engine/CurlWebDownloader.h"

#include <curl/curl.h>

namespace {

std::once_flag gCurlInit;

struct Transfer {
    std::string* body;
    const bool* stop;
    std::mutex* mu;
    bool tooLarge = false;
};

// The size is checked before the append, so the body never passes the limit: at 16777000 bytes, a
// chunk of 216 still fits 16777216 and one of 217 ends the transfer.
size_t onData(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t len = size * n;
    if (t->body->size() + len > CurlWebDownloader::kMaxBodyBytes) {
        t->tooLarge = true;
        return 0;  // ends the transfer with an error
    }
    t->body->append(data, len);
    return len;
}

// libcurl calls this on the worker thread from within fetch(), so run() must have released mu_ by
// then or this lock would deadlock.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    std::lock_guard<std::mutex> lock(*t->mu);
    return *t->stop ? 1 : 0;  // non-zero aborts: the game is closing
}

}  // namespace

CurlWebDownloader::CurlWebDownloader() {
    std::call_once(gCurlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    worker_ = std::thread([this] { run(); });
}

// A running transfer is aborted through onProgress; jobs still queued or not yet polled are
// dropped without their callbacks.
CurlWebDownloader::~CurlWebDownloader() {
    {
        std::lock_guard<std::mutex> lock(mu_);
        stop_ = true;
    }
    cv_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void CurlWebDownloader::get(const std::string& url, Done done) {
    {
        std::lock_guard<std::mutex> lock(mu_);
        Job j;
        j.url = url;
        j.done = std::move(done);
        queue_.push_back(std::move(j));
        ++inFlight_;
    }
    cv_.notify_one();
}

size_t CurlWebDownloader::pending() const {
    std::lock_guard<std::mutex> lock(mu_);
    return inFlight_;
}

void CurlWebDownloader::poll() {
    std::deque<Job> ready;
    {
        std::lock_guard<std::mutex> lock(mu_);
        ready.swap(finished_);
    }
    for (Job& j : ready) {
        {
            // Counted down before the callback, which therefore sees pending() without its own
            // job. The lock is released again so that the callback may call get().
            std::lock_guard<std::mutex> lock(mu_);
            --inFlight_;
        }
        if (j.done) j.done(j.ok, j.status, std::move(j.body));
    }
}

void CurlWebDownloader::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mu_);
            cv_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        fetch(job);
        std::lock_guard<std::mutex> lock(mu_);
        finished_.push_back(std::move(job));
    }
}

void CurlWebDownloader::fetch(Job& job) {
    CURL* c = curl_easy_init();
    // The job keeps ok false and status 0 and is still delivered.
    if (!c) return;
    Transfer t{&job.body, &stop_, &mu_};
    curl_easy_setopt(c, CURLOPT_URL, job.url.c_str());
    // Only the web: no file://, no other schemes, not even through a redirect.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, kTotalTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    // Without this libcurl would not call onProgress, and closing would wait for the transfer.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    const CURLcode rc = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(c);
    job.status = static_cast<int>(status);
    // A 404 also ends with CURLE_OK, hence the status range; its page is then cleared, but the
    // callback still gets 404.
    job.ok = rc == CURLE_OK && status >= 200 && status < 300 && !t.tooLarge;
    if (!job.ok) job.body.clear();
}
