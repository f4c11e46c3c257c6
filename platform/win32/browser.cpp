#include "platform/browser.h"

#include "platform/env.h"
#include "platform/paths.h"

std::vector<std::filesystem::path> browserCandidates() {
    return programFolderCandidates([](const char* name) { return getEnv(name); });
}

std::vector<std::string> browserExtraArgs() {
    return {};
}

ProcessOptions defaultBrowserCommand(const std::string& url) {
    ProcessOptions options;
    options.program = "rundll32";
    options.args = {"url.dll,FileProtocolHandler", url};
    options.hideWindow = true;
    return options;
}

ProcessOptions fileManagerCommand(const std::filesystem::path& dir) {
    // Explorer does not understand forward slashes (it opens the default folder
    // instead), and a trailing separator would need doubling inside quotes.
    std::filesystem::path native = dir;
    native.make_preferred();
    if (!native.has_filename() && native.has_relative_path()) native = native.parent_path();
    ProcessOptions options;
    options.program = "explorer";
    options.args = {pathToUtf8(native)};
    return options;
}
