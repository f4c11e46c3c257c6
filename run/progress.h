#pragma once
// The one install and publish run record: its states, the transitions between
// them, the lock that guards it, and the busy rule.
#include "platform/error.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// As the state report names them. "repairing": a repair reads every installed
// file and fetches the broken ones; busy like a download, and its ending note
// is set with "done".
enum class RunState { idle, checking, downloading, repairing, publishing, done, error, paused };

// The name the local API gives the state: "idle", "checking", ...
std::string_view stateName(RunState state);

// A download, repair or publish runs: nothing else may start one, and the process stays.
bool isBusy(RunState state);

struct Progress {
    RunState state = RunState::idle;
    std::int64_t done = 0;
    std::int64_t total = 0;
    std::string file;
    double speed = 0;
    std::string error;
    std::string version;  // "remoteVersion"
    std::int64_t need = 0;
    std::int64_t needN = 0;
    bool checked = false;
    std::string note;
    // The run's files: placed so far, and all it has to fetch.
    std::int64_t filesDone = 0;
    std::int64_t filesTotal = 0;
    // Set by every check: the room the needed files take on the install folder's
    // volume, and the room there is (-1 when the system cannot tell).
    std::int64_t diskNeed = 0;
    std::int64_t diskFree = -1;
    // Of the file being fetched: the attempt under way or just failed, the most
    // attempts a file gets, and the pause in seconds before the next attempt
    // (0 while one runs), so that silent retries show on the page.
    int attempt = 0;
    int attempts = 0;
    std::int64_t retryIn = 0;
};

// A failure the launcher met, kept in memory for a support summary.
struct Failure {
    std::chrono::system_clock::time_point time;
    std::string message;
};

inline constexpr std::size_t kFailuresKept = 20;

// Every change of State goes through one of the transitions below; `update`
// only writes the other fields of a run under way.
class RunRecord {
public:
    Progress snapshot() const;

    // Runs `change` on the record under the lock. It must only copy or assign fields.
    template <class F>
    auto update(F&& change) {
        std::lock_guard g(lock_);
        const StartWatch watch(*this);
        return change(progress_);
    }

    // A check tests the state, works without the lock, then makes a final change;
    // that change skips itself when a download or publish began in between, so
    // the run keeps its state.
    //
    // "checking" with the error cleared, unless busy; the mark is for endCheck.
    std::optional<std::uint64_t> beginCheck();
    // "idle", or "error" with the message.
    void endCheck(std::uint64_t mark, const Result<void>& result);

    // "downloading" with the error and Done cleared; false while busy.
    bool beginDownload();
    // "repairing" with the error, note, file and counts cleared; false while busy.
    bool beginRepair();
    // "publishing" on a fresh record that keeps only Checked; false while busy.
    bool beginPublish();
    // "done" (then `onDone` adds its own fields), or "error" with the message;
    // "paused" instead of "error" when a pause was asked for.
    void finish(const Result<void>& result, const std::function<void(Progress&)>& onDone);

    // Asks the running download to stop at the next chunk; false (and nothing
    // asked) when no download runs.
    bool requestPause();
    // Set from requestPause until the next download begins; the run's work
    // reads it without the lock.
    const std::atomic<bool>& pauseAsked() const { return pauseAsked_; }

    // An uninstall works without the lock: none while a download or repair
    // writes game files, else the mark for reset.
    std::optional<std::uint64_t> markUnlessDownloading();
    // A fresh record, unless a download or publish began since the mark.
    bool reset(std::uint64_t mark);

    // Keeps a failure that ended no run (the game did not start, say).
    void noteFailure(std::string message);
    // The last kFailuresKept failures, oldest first; a reset keeps them.
    std::vector<Failure> failures() const;

private:
    // Counts every change that makes the state busy.
    struct StartWatch {
        RunRecord& r;
        bool wasBusy;
        explicit StartWatch(RunRecord& record)
            : r(record), wasBusy(isBusy(record.progress_.state)) {}
        ~StartWatch() {
            if (!wasBusy && isBusy(r.progress_.state)) ++r.runsBegun_;
        }
    };
    template <class F>
    bool updateSince(std::uint64_t mark, F&& change) {
        std::lock_guard g(lock_);
        if (runsBegun_ != mark) return false;
        const StartWatch watch(*this);
        change(progress_);
        return true;
    }

    mutable std::mutex lock_;
    Progress progress_;
    std::deque<Failure> failures_;
    std::uint64_t runsBegun_ = 0;
    std::atomic<bool> pauseAsked_{false};
};
