#pragma once
#include "platform/clock.h"

#include <filesystem>

// Removes what an earlier self-update left beside the executable (".new", and
// ".old" once the replaced launcher has exited); returns at once.
void cleanupOldLauncher(const std::filesystem::path& exe, Clock& clock);

// The same work on the calling task: at most 30 attempts, 1 s apart.
void removeLeftovers(const std::filesystem::path& exe, Clock& clock);
