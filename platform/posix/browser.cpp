#include "platform/browser.h"

#include "platform/env.h"
#include "platform/paths.h"

#include <unistd.h>

#include <sstream>

namespace {
std::filesystem::path findOnPath(const std::string& name) {
    std::istringstream dirs(getEnv("PATH"));
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty()) continue;
        auto candidate = pathFromUtf8(dir) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}
}  // namespace

std::vector<std::filesystem::path> browserCandidates() {
    std::vector<std::filesystem::path> out;
    for (const char* name : {"chromium", "chromium-browser", "google-chrome",
                             "google-chrome-stable", "microsoft-edge", "microsoft-edge-stable"}) {
        if (auto p = findOnPath(name); !p.empty()) out.push_back(p);
    }
    return out;
}

std::vector<std::string> browserExtraArgs() {
    // Chromium refuses to start as root without it; ordinary users keep the sandbox.
    if (::geteuid() == 0) return {"--no-sandbox"};
    return {};
}

ProcessOptions defaultBrowserCommand(const std::string& url) {
    return {.program = "xdg-open", .args = {url}, .hideWindow = true};
}

ProcessOptions fileManagerCommand(const std::filesystem::path& dir) {
    return {.program = "xdg-open", .args = {pathToUtf8(dir)}};
}
