#pragma once
// Fetching and verifying the update package of a launcher release.
#include "platform/error.h"
#include "platform/http_client.h"
#include "selfupdate/release.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

inline constexpr std::size_t kPackageLimit = 200u << 20;
inline constexpr std::size_t kExecutableLimit = 300u << 20;

// The executable inside a downloaded package, after both digests have matched
// the release: the package's, then that of the first entry named ZAVU.exe.
Result<std::string> verifiedExecutable(std::string_view package, const LauncherRelease& release);

// Downloads <server>/download?v=<version> and writes the verified executable
// to "<exe>.new" (mode 0755); returns that path.
Result<std::filesystem::path> downloadLauncher(const Transport& http, const std::string& serverUrl,
                                               const LauncherRelease& release,
                                               const std::filesystem::path& exe);

// "<exe>" followed by the suffix, e.g. ".new".
std::filesystem::path besideExecutable(const std::filesystem::path& exe, const char* suffix);
