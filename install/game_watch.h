#pragma once
// The game started by /api/play, from its start until its process has ended.
#include <atomic>

class GameWatch {
public:
    // Claims the one game start; false while a started game still runs.
    bool claim() {
        int none = 0;
        return running_.compare_exchange_strong(none, 1);
    }
    // The claimed start failed, or the game has ended.
    void release() { running_ = 0; }
    bool running() const { return running_.load() != 0; }

private:
    std::atomic<int> running_{0};
};
