#pragma once
// Verified files waiting in their partial files, placed a batch at a time: a
// batch is flushed at once and renamed in order on a task of its own while the
// next one downloads. Each file is still on the disk before it takes its name.
#include "install/check.h"
#include "install/download.h"
#include "install/manifest.h"
#include "install/placement_record.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

// Gives a flushed file its real name. The name need not be on the disk yet: the
// run flushes all names at once before the local manifest vouches for them.
Result<void> renameVerified(VerifiedFile& verified);

class Placer {
public:
    struct Item {
        FileEntry entry;
        int attempt;
        VerifiedFile file;
    };
    // What a batch left: items[0] failed with `error`; the rest, in order, were
    // not renamed after it.
    struct Unplaced {
        std::vector<Item> items;
        Error error;
    };

    // `log`, when given, records each batch's placed entries.
    explicit Placer(PlacementLog* log = nullptr) : log_(log) {}
    Placer(const Placer&) = delete;
    Placer& operator=(const Placer&) = delete;
    ~Placer() { (void)finish(); }

    void add(Item item);
    // Worth sending off; past `overfull` the run waits for the batch before it
    // rather than hold ever more files open.
    bool full() const { return filling_.size() >= 64 || bytes_ >= 64 * 1024 * 1024; }
    bool overfull() const { return filling_.size() >= 512 || bytes_ >= kHeldBytes; }
    bool idle() const { return idle_.load(); }
    bool empty() const { return filling_.empty(); }
    // A release that names a file twice must not write its partial file while
    // the first one waits in it.
    bool holds(const std::filesystem::path& target) const {
        return held_.contains(nameKey(target));
    }

    // Sends the filling batch off; the one before must be finished.
    void start();
    // Waits for the batch sent off last.
    std::optional<Unplaced> finish();

private:
    std::vector<Item> filling_;
    std::int64_t bytes_ = 0;
    std::vector<Item> flying_;
    std::unordered_multiset<std::string> held_;  // names of both batches
    std::optional<std::pair<std::size_t, Error>> failure_;
    std::atomic<bool> idle_{true};
    std::thread task_;
    PlacementLog* log_;
};
