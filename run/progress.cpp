#include "run/progress.h"

#include "platform/clock.h"

std::string_view stateName(RunState s) {
    switch (s) {
        case RunState::idle:
            return "idle";
        case RunState::checking:
            return "checking";
        case RunState::downloading:
            return "downloading";
        case RunState::repairing:
            return "repairing";
        case RunState::publishing:
            return "publishing";
        case RunState::done:
            return "done";
        case RunState::error:
            return "error";
        case RunState::paused:
            return "paused";
    }
    return "idle";
}

bool isBusy(RunState s) {
    return s == RunState::downloading || s == RunState::repairing || s == RunState::publishing;
}

Progress RunRecord::snapshot() const {
    std::lock_guard g(lock_);
    return progress_;
}

std::optional<std::uint64_t> RunRecord::beginCheck() {
    std::lock_guard g(lock_);
    if (isBusy(progress_.state)) return std::nullopt;
    progress_.state = RunState::checking;
    progress_.error.clear();
    return runsBegun_;
}

void RunRecord::endCheck(std::uint64_t mark, const Result<void>& result) {
    if (!result) noteFailure(result.error().message);
    updateSince(mark, [&](Progress& p) {
        if (result) {
            p.state = RunState::idle;
        } else {
            p.state = RunState::error;
            p.error = result.error().message;
        }
    });
}

bool RunRecord::beginDownload() {
    return update([this](Progress& p) {
        if (isBusy(p.state)) return false;
        p.state = RunState::downloading;
        p.error.clear();
        p.done = 0;
        p.filesDone = 0;
        p.filesTotal = 0;
        pauseAsked_ = false;
        // The rate of a run before this one is no rate of this run.
        p.speed = 0;
        p.attempt = p.attempts = 0;
        p.retryIn = 0;
        return true;
    });
}

bool RunRecord::beginRepair() {
    return update([](Progress& p) {
        if (isBusy(p.state)) return false;
        p.state = RunState::repairing;
        p.error.clear();
        // Its own ending note replaces any earlier one.
        p.note.clear();
        p.file.clear();
        p.done = 0;
        p.total = 0;
        p.speed = 0;
        p.filesDone = 0;
        p.filesTotal = 0;
        p.attempt = p.attempts = 0;
        p.retryIn = 0;
        return true;
    });
}

bool RunRecord::beginPublish() {
    return update([](Progress& p) {
        if (isBusy(p.state)) return false;
        p = Progress{.checked = p.checked};
        p.state = RunState::publishing;
        return true;
    });
}

void RunRecord::finish(const Result<void>& result, const std::function<void(Progress&)>& onDone) {
    const bool failed = update([&](Progress& p) {
        // No file is being fetched any more.
        p.attempt = p.attempts = 0;
        p.retryIn = 0;
        if (result) {
            p.state = RunState::done;
            if (onDone) onDone(p);
        } else if (pauseAsked_ && p.state == RunState::downloading) {
            p.state = RunState::paused;
        } else {
            p.state = RunState::error;
            p.error = result.error().message;
        }
        return p.state == RunState::error;
    });
    // A pause the player asked for is no failure.
    if (failed) noteFailure(result.error().message);
}

std::optional<std::uint64_t> RunRecord::markUnlessDownloading() {
    std::lock_guard g(lock_);
    if (progress_.state == RunState::downloading || progress_.state == RunState::repairing)
        return std::nullopt;
    return runsBegun_;
}

bool RunRecord::reset(std::uint64_t mark) {
    return updateSince(mark, [](Progress& p) { p = Progress{}; });
}

bool RunRecord::requestPause() {
    return update([&](Progress& p) {
        if (p.state != RunState::downloading) return false;
        pauseAsked_ = true;
        return true;
    });
}

void RunRecord::noteFailure(std::string message) {
    Failure failure{.time = wallTime(), .message = std::move(message)};
    std::lock_guard g(lock_);
    failures_.push_back(std::move(failure));
    if (failures_.size() > kFailuresKept) failures_.pop_front();
}

std::vector<Failure> RunRecord::failures() const {
    std::lock_guard g(lock_);
    return {failures_.begin(), failures_.end()};
}
