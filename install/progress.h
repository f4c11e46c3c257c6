#pragma once
// The one install and publish progress record, the lock that guards it
// together with the current release manifest, and the busy rule.
#include "host/json.h"
#include "install/manifest.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace state {
inline constexpr std::string_view idle = "idle";
inline constexpr std::string_view checking = "checking";
inline constexpr std::string_view downloading = "downloading";
inline constexpr std::string_view publishing = "publishing";
inline constexpr std::string_view done = "done";
inline constexpr std::string_view error = "error";
}  // namespace state

struct Progress {
    std::string state{state::idle};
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
};

// A download or publish runs: nothing else may start one, and the process stays.
bool isBusy(std::string_view state);

Json progressJSON(const Progress& p);

class InstallState {
public:
    Progress snapshot() const {
        std::lock_guard g(lock_);
        return progress_;
    }

    // Runs `change` on the record and the current manifest under the lock.
    // It must only copy or assign fields.
    template <class F>
    auto update(F&& change) {
        std::lock_guard g(lock_);
        const StartWatch watch(*this);
        return change(progress_, current_);
    }

    // A check or an uninstall tests the state, works without the lock, then makes
    // a final change. These two let that change skip itself when a download or
    // publish began in between, so the run keeps its state.
    //
    // Like update; also returns the count of runs begun, read in the same step.
    template <class F>
    auto updateMarked(F&& change) {
        std::lock_guard g(lock_);
        auto result = [&] {
            const StartWatch watch(*this);
            return change(progress_, current_);
        }();
        return std::pair{result, runsBegun_};
    }
    // Runs `change` only when no download or publish has begun since `mark`.
    template <class F>
    bool updateSince(std::uint64_t mark, F&& change) {
        std::lock_guard g(lock_);
        if (runsBegun_ != mark) return false;
        const StartWatch watch(*this);
        change(progress_, current_);
        return true;
    }

private:
    // Counts every change that makes the state busy.
    struct StartWatch {
        InstallState& s;
        bool wasBusy;
        explicit StartWatch(InstallState& state) : s(state), wasBusy(isBusy(state.progress_.state)) {}
        ~StartWatch() {
            if (!wasBusy && isBusy(s.progress_.state)) ++s.runsBegun_;
        }
    };

    mutable std::mutex lock_;
    Progress progress_;
    std::optional<Manifest> current_;
    std::uint64_t runsBegun_ = 0;
};
