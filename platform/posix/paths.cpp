#include "platform/paths.h"

#include "platform/env.h"

#include <system_error>

std::filesystem::path executablePath() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : p;
}

std::optional<std::filesystem::path> userCacheDir() {
    if (auto xdg = getEnv("XDG_CACHE_HOME"); !xdg.empty() && xdg.front() == '/')
        return pathFromUtf8(xdg);
    if (auto home = getEnv("HOME"); !home.empty()) return pathFromUtf8(home) / ".cache";
    return std::nullopt;
}

std::filesystem::path tempDir() {
    std::error_code ec;
    auto p = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path("/tmp") : p;
}
