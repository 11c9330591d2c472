/*
 * Runs jobs on a fixed set of threads, with a queue per address and a rotation, turns_, that
 * decides whose job is next. submit() queues a job or, when the pool is full, turns one away; each
 * thread loops in run(). Both work under m_ and keep one rule: an address stands in turns_ exactly
 * once while its queue holds jobs.
 */
#include "lobby/HashPool.h"

#include <algorithm>

namespace lobby {

HashPool::HashPool(int threads, size_t maxQueued) : maxQueued_(std::max<size_t>(1, maxQueued)) {
    for (int i = 0; i < std::max(1, threads); ++i)
        threads_.emplace_back([this] { run(); });
}

void HashPool::stop() {
    // Holds the dropped jobs until after the joins, so their captures are destroyed without m_
    // held.
    std::deque<Job> dropped;
    {
        std::lock_guard<std::mutex> g(m_);
        stopping_ = true;
        for (auto& [ip, q] : queues_)
            for (Job& j : q)
                dropped.push_back(std::move(j));
        queues_.clear();
        turns_.clear();
        total_ = 0;
    }
    cv_.notify_all();
    for (std::thread& t : threads_)
        if (t.joinable()) t.join();
}

void HashPool::submit(uint32_t ip, std::function<void()> work, std::function<void()> busy) {
    std::function<void()> refused;
    {
        std::lock_guard<std::mutex> g(m_);
        if (stopping_) return;
        bool queueIt = true;
        if (total_ >= maxQueued_) {
            auto greediest = std::max_element(
                queues_.begin(), queues_.end(),
                [](const auto& a, const auto& b) { return a.second.size() < b.second.size(); });
            const auto mine = queues_.find(ip);
            const size_t myCount = mine == queues_.end() ? 0 : mine->second.size();
            // A swap must leave the other address with at least as many jobs as this one: at 3
            // against 2 the new job is refused, at 4 against 2 both end with 3.
            if (greediest == queues_.end() || greediest->second.size() <= myCount + 1) {
                refused = std::move(busy);
                queueIt = false;
            } else {
                refused = std::move(greediest->second.back().busy);
                greediest->second.pop_back();
                --total_;
                if (greediest->second.empty()) {
                    std::erase(turns_, greediest->first);
                    queues_.erase(greediest);
                }
            }
        }
        if (queueIt) {
            std::deque<Job>& q = queues_[ip];
            if (q.empty()) turns_.push_back(ip);
            q.push_back({std::move(work), std::move(busy)});
            ++total_;
        }
    }
    // Runs after m_ is released, so the callback may call submit() or queued() without
    // deadlocking.
    if (refused) refused();
    cv_.notify_one();
}

size_t HashPool::queued() const {
    std::lock_guard<std::mutex> g(m_);
    return total_;
}

void HashPool::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> g(m_);
            cv_.wait(g, [&] { return stopping_ || total_ > 0; });
            if (stopping_) return;
            const uint32_t ip = turns_.front();
            turns_.pop_front();
            std::deque<Job>& q = queues_[ip];
            job = std::move(q.front());
            q.pop_front();
            --total_;
            // An address with jobs left goes to the back: A with three jobs and B with one are
            // served A, B, A, A.
            if (q.empty())
                queues_.erase(ip);
            else
                turns_.push_back(ip);
        }
        job.work();
    }
}

}  // namespace lobby
