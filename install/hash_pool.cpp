#include "install/hash_pool.h"

#include "platform/files.h"
#include "platform/sha256.h"
#include "platform/system.h"
#include "platform/thread.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <numeric>
#include <thread>

namespace {
class Pool {
public:
    explicit Pool(const std::vector<HashJob>& jobs) : jobs_(jobs), order_(jobs.size()) {
        out_.digests.resize(jobs.size());
        std::iota(order_.begin(), order_.end(), std::size_t{0});
        std::stable_sort(order_.begin(), order_.end(),
                         [&](std::size_t a, std::size_t b) { return jobs[a].size > jobs[b].size; });
    }

    // Takes jobs until none is left or one failed.
    void work() {
        lowerCurrentThreadPriority();
        auto buffer = std::make_unique<char[]>(kHashRead);
        for (;;) {
            const std::size_t k = next_.fetch_add(1);
            if (k >= order_.size() || stopped_.load()) break;
            const std::size_t job = order_[k];
            latest_.store(job);
            auto digest = hashOne(jobs_[job], buffer.get());
            if (!digest) {
                stop(job, digest.error());
                break;
            }
            out_.digests[job] = std::move(*digest);
        }
        std::lock_guard g(lock_);
        ++ended_;
        changed_.notify_all();
    }

    // Reports until `tasks` workers have ended.
    void watch(unsigned tasks, const std::function<void(const HashProgress&)>& report,
               std::chrono::milliseconds every) {
        std::unique_lock lk(lock_);
        while (!changed_.wait_for(lk, every, [&] { return ended_ >= tasks; })) {
            lk.unlock();
            report(progress());
            lk.lock();
        }
    }

    HashProgress progress() const { return {bytes_.load(), latest_.load()}; }
    HashOutcome take() { return std::move(out_); }

private:
    Result<std::string> hashOne(const HashJob& job, char* buffer) {
        const auto pattern =
            job.size > kDropBehindFrom ? ReadPattern::dropBehind : ReadPattern::sequential;
        InputFile file = TRY(InputFile::open(job.file, pattern));
        Sha256 sha;
        std::int64_t read = 0;
        for (;;) {
            const std::size_t n = TRY(file.read(buffer, kHashRead));
            sha.update(buffer, n);
            read += static_cast<std::int64_t>(n);
            bytes_.fetch_add(static_cast<std::int64_t>(n));
            if (n < kHashRead || stopped_.load()) break;
            if (read > job.size) return std::string();
        }
        if (stopped_.load() || read != job.size) return std::string();
        return sha.hexDigest();
    }

    void stop(std::size_t job, const Error& error) {
        std::lock_guard g(lock_);
        if (!out_.failure) out_.failure = HashFailure{job, error};
        stopped_.store(true);
    }

    const std::vector<HashJob>& jobs_;
    std::vector<std::size_t> order_;  // largest first
    std::atomic<std::size_t> next_{0};
    std::atomic<std::size_t> latest_{0};
    std::atomic<std::int64_t> bytes_{0};
    std::atomic<bool> stopped_{false};
    std::mutex lock_;  // guards out_.failure and ended_
    std::condition_variable changed_;
    unsigned ended_ = 0;
    HashOutcome out_;
};
}  // namespace

unsigned hashTasks() {
    return std::clamp(usableProcessors(), 1u, kMostHashTasks);
}

HashOutcome hashFiles(const std::vector<HashJob>& jobs, unsigned tasks,
                      const std::function<void(const HashProgress&)>& report,
                      std::chrono::milliseconds every) {
    Pool pool(jobs);
    tasks = std::clamp<unsigned>(tasks, 1,
                                 static_cast<unsigned>(std::max<std::size_t>(jobs.size(), 1)));
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < tasks; ++i) {
        try {
            workers.emplace_back([&pool] { pool.work(); });
        } catch (const std::system_error&) {
            break;  // fewer tasks do the same work
        }
    }
    if (workers.empty()) {
        pool.work();
    } else {
        pool.watch(static_cast<unsigned>(workers.size()), report, every);
    }
    for (auto& w : workers) w.join();
    report(pool.progress());
    return pool.take();
}
