#pragma once
#include <filesystem>
#include <optional>
#include <string_view>

// Where a manifest path lives below the install directory, or none when the path
// is refused: empty, containing "..", absolute ("/x", "C:\x", "\\server\x"), or
// naming anything but a file inside the install directory. "/" and "\" both
// separate parts, on every system.
std::optional<std::filesystem::path> gamePath(std::string_view manifestPath);
