#pragma once
// Choice of the local port: 47200 to 47219 on 127.0.0.1.
#include "platform/clock.h"
#include "run/retry.h"

#include <cstdint>
#include <functional>
#include <memory>

inline constexpr std::uint16_t kFirstPort = 47200;
inline constexpr int kPortCount = 20;

// Tries each port with `tryListen`; a relaunched launcher first waits up to
// 10 s for 47200, which the launcher it replaces is about to give up.
template <class Listener>
std::unique_ptr<Listener> choosePort(
    bool relaunch, Clock& clock,
    const std::function<std::unique_ptr<Listener>(std::uint16_t)>& tryListen) {
    if (relaunch) {
        const auto pause = [](int) { return std::chrono::milliseconds(250); };
        auto first =
            retry(clock, {.last = 40}, pause, [&](int) -> Attempt<std::unique_ptr<Listener>> {
                auto listener = tryListen(kFirstPort);
                if (!listener) return {fail("port " + std::to_string(kFirstPort) + " in use")};
                return {std::move(listener)};
            });
        if (first) return std::move(*first);
    }
    for (int i = 0; i < kPortCount; ++i) {
        if (auto l = tryListen(static_cast<std::uint16_t>(kFirstPort + i))) return l;
    }
    return nullptr;
}
