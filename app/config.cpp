#include "app/config.h"

#include "platform/paths.h"

std::filesystem::path resolveDataRoot(const std::string& dataDirSetting,
                                      const std::optional<std::filesystem::path>& cacheDir,
                                      const std::filesystem::path& tempDir) {
    if (!dataDirSetting.empty()) return pathFromUtf8(dataDirSetting) / "ZAVU";
    if (cacheDir && !cacheDir->empty()) return *cacheDir / "ZAVU";
    return tempDir / "ZAVU";
}
