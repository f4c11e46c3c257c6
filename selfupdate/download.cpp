#include "selfupdate/download.h"

#include "platform/files.h"
#include "platform/http_client.h"
#include "platform/sha256.h"
#include "platform/text.h"
#include "platform/zip.h"

#include <algorithm>
#include <chrono>

namespace {
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; });
    return s;
}

bool namesExecutable(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    const auto slash = name.rfind('/');
    return equalFolded(slash == std::string::npos ? name : name.substr(slash + 1), "ZAVU.exe");
}

}  // namespace

std::filesystem::path besideExecutable(const std::filesystem::path& exe, const char* suffix) {
    auto p = exe;
    p += suffix;
    return p;
}

Result<std::string> verifiedExecutable(std::string_view package, const LauncherRelease& release) {
    if (sha256Hex(package) != lower(release.zipSha256))
        return fail("החתימה של קובץ ה-zip לא תואמת");
    const auto archive = ZipArchive::open(package);
    if (!archive) return std::unexpected(archive.error());
    const auto& entries = archive->entries();
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [](const ZipEntry& e) { return namesExecutable(e.name); });
    if (entry == entries.end()) return fail("ZAVU.exe לא נמצא בקובץ העדכון");
    auto content = archive->read(*entry, kExecutableLimit);
    if (!content) return content;
    if (sha256Hex(*content) != lower(release.exeSha256)) return fail("החתימה של ZAVU.exe לא תואמת");
    return content;
}

Result<std::filesystem::path> downloadLauncher(const Transport& http, const std::string& serverUrl,
                                               const LauncherRelease& release,
                                               const std::filesystem::path& exe) {
    // The version goes out exactly as the release names it.
    const auto package = fetchOk(
        http,
        {.url = serverUrl + "/download?v=" + release.version, .timeout = std::chrono::seconds(600)},
        kPackageLimit);
    if (!package) return std::unexpected(package.error());
    const auto content = verifiedExecutable(*package, release);
    if (!content) return std::unexpected(content.error());
    const auto target = besideExecutable(exe, ".new");
    // On the disk before the swap, so that a power cut cannot leave a cut-off launcher.
    if (auto written = writeFileDurably(target, *content, FileAccess::executable); !written)
        return std::unexpected(written.error());
    return target;
}
