#include "selfupdate/download.h"

#include "platform/files.h"
#include "platform/http_client.h"
#include "platform/sha256.h"
#include "platform/text.h"
#include "platform/zip.h"

#include <algorithm>
#include <chrono>

namespace {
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
    const std::string packageDigest = TRY(sha256Hex(package));
    if (packageDigest != lowerAscii(release.zipSha256))
        return fail("החתימה של קובץ ה-zip לא תואמת");
    const ZipArchive archive = TRY(ZipArchive::open(package));
    const auto& entries = archive.entries();
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [](const ZipEntry& e) { return namesExecutable(e.name); });
    if (entry == entries.end()) return fail("ZAVU.exe לא נמצא בקובץ העדכון");
    std::string content = TRY(archive.read(*entry, kExecutableLimit));
    const std::string exeDigest = TRY(sha256Hex(content));
    if (exeDigest != lowerAscii(release.exeSha256)) return fail("החתימה של ZAVU.exe לא תואמת");
    return content;
}

Result<std::filesystem::path> downloadLauncher(const Transport& http, const std::string& serverUrl,
                                               const LauncherRelease& release,
                                               const std::filesystem::path& exe) {
    // The version goes out exactly as the release names it.
    const std::string package = TRY(fetchOk(
        http,
        {.url = serverUrl + "/download?v=" + release.version, .timeout = std::chrono::seconds(600)},
        kPackageLimit));
    const std::string content = TRY(verifiedExecutable(package, release));
    const auto target = besideExecutable(exe, ".new");
    // On the disk before the swap, so that a power cut cannot leave a cut-off launcher.
    TRY(writeFileDurably(target, content, FileAccess::executable));
    return target;
}
