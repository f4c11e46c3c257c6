#pragma once
// Process-wide settings: each is set once during start-up, before the server
// takes its first request, and only read afterwards.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

struct Config {
    bool relaunch = false;
    std::filesystem::path dataRoot;
    std::filesystem::path installDir;
    std::string serverUrl;  // the game server's origin, no trailing "/"
    std::string version;    // the launcher's own version
    std::uint16_t port = 0;
    std::string localUrl;  // "http://127.0.0.1:<port>/"
};

// "<root>/ZAVU" under KELD_DATA_DIR, else the user's cache folder, else the temporary folder.
std::filesystem::path resolveDataRoot(const std::string& dataDirSetting,
                                      const std::optional<std::filesystem::path>& cacheDir,
                                      const std::filesystem::path& tempDir);
