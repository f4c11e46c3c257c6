#include "platform/disk.h"

#include "platform/win32/wide.h"

#include <limits>

std::optional<std::int64_t> freeDiskSpace(const std::filesystem::path& dir) {
    auto at = dir.empty() ? std::filesystem::path(L".") : dir;
    for (;;) {
        // A share's root is only asked about with its trailing separator.
        std::wstring name = at.native();
        if (!name.empty() && name.back() != L'\\' && name.back() != L'/') name += L'\\';
        ULARGE_INTEGER available{};
        // The caller's figure, so a disk quota counts.
        if (GetDiskFreeSpaceExW(name.c_str(), &available, nullptr, nullptr)) {
            constexpr auto most =
                static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max());
            return static_cast<std::int64_t>(available.QuadPart > most ? most : available.QuadPart);
        }
        const DWORD error = GetLastError();
        if ((error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND &&
             error != ERROR_INVALID_NAME && error != ERROR_DIRECTORY) ||
            at == at.parent_path() || at.parent_path().empty())
            return std::nullopt;
        at = at.parent_path();
    }
}
