#pragma once
// The built-in interface files, linked into the executable.
#include <span>
#include <string_view>

#include <cstdint>

struct EmbeddedFile {
    std::string_view name;  // relative path with "/" separators, e.g. "models/kid.txt"
    std::string_view data;
    // data is a gzip stream of the file, whose own length is size.
    bool gzipped = false;
    std::uint64_t size = 0;
};

std::span<const EmbeddedFile> embeddedFiles();
