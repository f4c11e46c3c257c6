#pragma once
// Where each file of a run is received before it takes its name.
#include "install/manifest.h"

#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

// "<name>.part", unless that is a name of the release or a folder of one; then
// "<name>.<n>.part" with the smallest n that is neither such a name nor another
// file's partial name. So a partial file is never another entry, and never
// renamed onto one, whatever names the release holds.
class PartialNames {
public:
    PartialNames() = default;
    PartialNames(const Manifest& release, const FileList& needed);

    // The partial name of a needed file, both relative to the install directory.
    std::filesystem::path of(const std::filesystem::path& relative) const;

private:
    // Only the names that differ from the plain one, keyed by nameKey.
    std::unordered_map<std::string, std::filesystem::path> moved_;
};

// The plain partial name: the file's name followed by ".part".
std::filesystem::path plainPartialName(const std::filesystem::path& target);
