#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Paths are built from UTF-8 text and turned back into UTF-8 without
// passing through the system's narrow code page.
std::filesystem::path pathFromUtf8(std::string_view utf8);
std::string pathToUtf8(const std::filesystem::path& path);

// Full path of the running executable.
std::filesystem::path executablePath();

// The user's cache folder (the local application-data folder on Windows), if known.
std::optional<std::filesystem::path> userCacheDir();

// The system's temporary folder.
std::filesystem::path tempDir();
