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
        return change(progress_, current_);
    }

private:
    mutable std::mutex lock_;
    Progress progress_;
    std::optional<Manifest> current_;
};
