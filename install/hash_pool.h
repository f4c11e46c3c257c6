#pragma once
// Hashing many files at once: whole files on a bounded pool of tasks, largest
// first. SHA-256 cannot be split by ranges, so one big file is one task's work.
#include "platform/error.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

inline constexpr unsigned kMostHashTasks = 8;
inline constexpr std::size_t kHashRead = 1024 * 1024;
// Files above this size leave the system's cache behind the read.
inline constexpr std::int64_t kDropBehindFrom = 64 * 1024 * 1024;

struct HashJob {
    std::filesystem::path file;
    // The length the file should have: reading stops past it, and the digest
    // stays empty (a file that grew since it was looked at is not that file).
    std::int64_t size = 0;
};

struct HashFailure {
    std::size_t job;
    Error error;
};

struct HashOutcome {
    // In job order; empty for a job that was not hashed to the end.
    std::vector<std::string> digests;
    // The first file that could not be read; the pool stopped there.
    std::optional<HashFailure> failure;
};

struct HashProgress {
    std::int64_t bytesRead = 0;
    std::size_t latestJob = 0;  // the job begun last
};

// The pool's size for this machine: the processors this process may use, at
// most kMostHashTasks.
unsigned hashTasks();

// Hashes every job on `tasks` tasks (at least 1). `report` runs on the calling
// task about every `every` while they work, and once at the end.
HashOutcome hashFiles(const std::vector<HashJob>& jobs, unsigned tasks,
                      const std::function<void(const HashProgress&)>& report,
                      std::chrono::milliseconds every = std::chrono::milliseconds(100));
