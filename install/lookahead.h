#pragma once
// Small files fetched ahead of their turn, so that the round trips of a slow
// link overlap. The run still takes them one by one in manifest order; a body
// fetched ahead is its file's first attempt.
#include "install/installer.h"
#include "install/manifest.h"
#include "platform/error.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A file that fits one read buffer is fetched ahead; a larger one is streamed
// by the run itself, one at a time.
inline constexpr std::int64_t kAheadFileSize = 256 * 1024;
// Files fetched ahead or in flight and not yet taken: at most 4 MiB of bodies.
inline constexpr std::size_t kAheadFiles = 16;
// Connections to the game server at once, the run's own stream included.
inline constexpr int kFileConnections = 6;

class Lookahead {
public:
    // `entries` must outlive the object.
    Lookahead(const Installer& in, const FileList& entries);
    ~Lookahead();
    Lookahead(const Lookahead&) = delete;
    Lookahead& operator=(const Lookahead&) = delete;

    // Entry i is fetched ahead: it is small and no refused path comes before it.
    bool covers(std::size_t i) const;
    // The first attempt of covered entry i, waited for: a body of the right size
    // and hash, or the attempt's failure. Entries are taken in order.
    Result<std::string> take(std::size_t i);

    // The run streams a file itself meanwhile; waits for a free connection.
    void beginStream();
    void endStream();

private:
    struct Slot {
        bool running = false;
        bool done = false;
        Result<std::string> result;
    };

    void fill();
    void work();
    Result<std::string> fetch(const FileEntry& entry);

    const Installer& in_;
    const FileList& entries_;
    std::size_t end_;  // the first refused path, or the end: nothing at or past it is fetched
    std::size_t next_ = 0;

    std::mutex lock_;
    std::condition_variable changed_;
    std::map<std::size_t, Slot> slots_;
    int running_ = 0;
    bool streaming_ = false;
    std::atomic<bool> stop_{false};
    std::vector<std::thread> workers_;
};
