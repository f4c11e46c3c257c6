#pragma once
// The app window, the default browser and the file manager.
#include "platform/process.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The six app-window arguments, then whatever the platform adds.
std::vector<std::string> appWindowArgs(const std::string& localUrl,
                                       const std::filesystem::path& profileDir,
                                       const std::string& size);

// Starts the first candidate browser that exists and starts; none when all fail.
std::optional<Process> openAppWindow(const std::string& localUrl,
                                     const std::filesystem::path& profileDir,
                                     const std::string& size);

// Opens the address in the default browser without waiting; ends the process
// through fatal when even that cannot be started.
void openDefaultBrowser(const std::string& url);

// Opens a folder in the file manager; a failure is ignored.
void openPath(const std::filesystem::path& dir);
