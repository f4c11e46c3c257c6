#pragma once
// The room left on the volume that holds a folder.
#include <cstdint>
#include <filesystem>
#include <optional>

// Bytes this user may still write on the volume of `dir` (quotas included),
// asked of `dir` or, while it does not exist yet, its nearest existing parent.
// None when the system cannot tell (a network share that does not answer).
std::optional<std::int64_t> freeDiskSpace(const std::filesystem::path& dir);
