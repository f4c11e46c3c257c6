#pragma once
// What the check, the download and the maintenance actions work with, and what
// the install endpoints add to it. Built by the application; unit tests build
// one around a fake network and clock.
#include "install/state.h"
#include "platform/clock.h"
#include "platform/http_client.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

struct Installer {
    std::filesystem::path installDir;
    std::string serverUrl;
    Clock& clock;
    InstallState& state;
    Transport manifests;
    Transport files;
};

struct InstallContext {
    Installer installer;
    std::string launcherVersion;
    // Known once serving has started.
    const std::uint16_t& port;
    // True while a newer launcher must be installed before the game may start.
    std::function<bool()> launcherOutdated;
    std::function<void(const std::filesystem::path&)> openFolder;
};
