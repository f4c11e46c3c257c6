#include "selfupdate/cleanup.h"

#include <system_error>
#include <thread>

namespace {
std::filesystem::path withSuffix(const std::filesystem::path& exe, const char* suffix) {
    auto p = exe;
    p += suffix;
    return p;
}
}  // namespace

void removeLeftovers(const std::filesystem::path& exe, Clock& clock) {
    if (exe.empty()) return;
    for (int attempt = 0; attempt < 30; ++attempt) {
        std::error_code ec;
        std::filesystem::remove(withSuffix(exe, ".new"), ec);
        ec.clear();
        std::filesystem::remove(withSuffix(exe, ".old"), ec);
        // remove() reports a missing file as success; only a real failure
        // (the old launcher still running) is worth waiting for.
        if (!ec) return;
        clock.sleep(std::chrono::seconds(1));
    }
}

void cleanupOldLauncher(const std::filesystem::path& exe, Clock& clock) {
    std::thread([exe, &clock] { removeLeftovers(exe, clock); }).detach();
}
