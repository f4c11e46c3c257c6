#include "platform/disk.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <limits>

std::optional<std::int64_t> freeDiskSpace(const std::filesystem::path& dir) {
    auto at = dir.empty() ? std::filesystem::path(".") : dir;
    for (;;) {
        struct statvfs st {};
        if (::statvfs(at.c_str(), &st) == 0) {
            // f_bavail, not f_bfree: the blocks kept for root are no room for a player.
            const auto bytes = static_cast<unsigned long long>(st.f_bavail) * st.f_frsize;
            constexpr auto most =
                static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max());
            return static_cast<std::int64_t>(bytes > most ? most : bytes);
        }
        if ((errno != ENOENT && errno != ENOTDIR) || at == at.parent_path() ||
            at.parent_path().empty())
            return std::nullopt;
        at = at.parent_path();
    }
}
