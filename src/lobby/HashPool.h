#pragma once
// A few threads of their own for password hashing (a few milliseconds each), so that the event
// loops never wait for it and guesses cannot slow down anyone's room list or game. Jobs queue per
// address and are taken from the addresses in turn, so that many jobs from one address do not
// hold up another's. Past `maxQueued` jobs in all, the newest job of the address with the most
// queued gives way: its `busy` runs instead of its work.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace lobby {

class HashPool {
public:
    HashPool(int threads, size_t maxQueued);
    ~HashPool() { stop(); }
    // Stops the threads once the jobs they are running are done; jobs still queued are dropped
    // without running either function. Later jobs are dropped too.
    void stop();
    HashPool(const HashPool&) = delete;
    HashPool& operator=(const HashPool&) = delete;

    // `work` runs on one of the pool's threads; `busy` (on the caller's thread or the pool's) when
    // the job gave way.
    void submit(uint32_t ip, std::function<void()> work, std::function<void()> busy);
    size_t queued() const;

private:
    struct Job {
        std::function<void()> work, busy;
    };
    void run();

    const size_t maxQueued_;
    mutable std::mutex m_;
    std::condition_variable cv_;
    std::map<uint32_t, std::deque<Job>> queues_;
    std::deque<uint32_t> turns_;  // addresses with jobs, in the order they are served
    size_t total_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace lobby
