#include "app/window.h"

#include "app/app.h"
#include "platform/browser.h"
#include "platform/files.h"
#include "platform/paths.h"

std::vector<std::string> appWindowArgs(const std::string& localUrl,
                                       const std::filesystem::path& profileDir,
                                       const std::string& size) {
    std::vector<std::string> args{
        "--app=" + localUrl,          "--user-data-dir=" + pathToUtf8(profileDir),
        "--window-size=" + size,      "--no-first-run",
        "--no-default-browser-check", "--disable-features=Translate",
    };
    for (auto& extra : browserExtraArgs()) args.push_back(std::move(extra));
    return args;
}

std::optional<Process> openAppWindow(const std::string& localUrl,
                                     const std::filesystem::path& profileDir,
                                     const std::string& size) {
    const auto args = appWindowArgs(localUrl, profileDir, size);
    for (const auto& candidate : browserCandidates()) {
        if (!fileSize(candidate)) continue;
        auto process = startProcess({.program = candidate, .args = args, .hideWindow = true});
        if (process) return std::move(*process);
    }
    return std::nullopt;
}

void openDefaultBrowser(const std::string& url) {
    auto process = startProcess(defaultBrowserCommand(url));
    if (!process) fatal("לא נמצא דפדפן. פתח ידנית: " + url);
    process->detach();
}

void openPath(const std::filesystem::path& dir) {
    if (auto process = startProcess(fileManagerCommand(dir))) process->detach();
}
