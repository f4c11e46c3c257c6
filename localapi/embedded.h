#pragma once
// The built-in interface files, linked into the executable.
#include <span>
#include <string_view>

struct EmbeddedFile {
    std::string_view name;  // relative path with "/" separators, e.g. "models/kid.txt"
    std::string_view data;
};

std::span<const EmbeddedFile> embeddedFiles();
