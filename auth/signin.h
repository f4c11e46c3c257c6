#pragma once
// The sign-in record, guarded by the sign-in lock: one per process, never stored.
#include "platform/clock.h"

#include <mutex>
#include <optional>
#include <string>

struct SignIn {
    std::mutex lock;
    // Set by a login; none at start and once a result has been accepted.
    std::optional<Clock::Instant> loginStart;
    // The secret of the pending sign-in that its result must carry back.
    std::string state;
    // The accepted result that waits for the interface's poll.
    std::string token;
    std::string error;
};

inline constexpr auto kSignInWindow = std::chrono::seconds(600);
inline constexpr std::size_t kTokenLimit = 512;
inline constexpr std::size_t kErrorLimit = 64;
inline constexpr std::size_t kStateBytes = 16;
