#pragma once
#include "platform/process.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Executables that can show an app window, in the order they are tried.
std::vector<std::filesystem::path> browserCandidates();

// Edge then Chrome under each of "ProgramFiles(x86)", "ProgramFiles" and "LocalAppData"
// that is set; the Windows candidate list, kept apart so it can be tested anywhere.
std::vector<std::filesystem::path> programFolderCandidates(
    const std::function<std::string(const char*)>& env);

// Arguments the platform adds after the app-window arguments.
std::vector<std::string> browserExtraArgs();

// Opens a web address with the user's default browser.
ProcessOptions defaultBrowserCommand(const std::string& url);

// Opens a folder in the file manager.
ProcessOptions fileManagerCommand(const std::filesystem::path& dir);
