#include "platform/browser.h"

std::vector<std::filesystem::path> programFolderCandidates(
    const std::function<std::string(const char*)>& env) {
    std::vector<std::filesystem::path> out;
    for (const char* var : {"ProgramFiles(x86)", "ProgramFiles", "LocalAppData"}) {
        const std::string root = env(var);
        if (root.empty()) continue;
        const std::filesystem::path base(std::u8string(root.begin(), root.end()));
        out.push_back(base / "Microsoft" / "Edge" / "Application" / "msedge.exe");
        out.push_back(base / "Google" / "Chrome" / "Application" / "chrome.exe");
    }
    return out;
}
