#pragma once
// Choice of the local port: 47200 to 47219 on 127.0.0.1.
#include "platform/clock.h"

#include <cstdint>
#include <functional>
#include <memory>

inline constexpr std::uint16_t kFirstPort = 47200;
inline constexpr int kPortCount = 20;

// Tries each port with `tryListen`; a relaunched launcher first waits up to
// 10 s for 47200, which the launcher it replaces is about to give up.
template <class Listener>
std::unique_ptr<Listener> choosePort(bool relaunch, Clock& clock,
                                     const std::function<std::unique_ptr<Listener>(std::uint16_t)>& tryListen) {
    if (relaunch) {
        for (int attempt = 0; attempt < 40; ++attempt) {
            if (auto l = tryListen(kFirstPort)) return l;
            clock.sleep(std::chrono::milliseconds(250));
        }
    }
    for (int i = 0; i < kPortCount; ++i) {
        if (auto l = tryListen(static_cast<std::uint16_t>(kFirstPort + i))) return l;
    }
    return nullptr;
}
