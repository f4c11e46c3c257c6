#pragma once
#include <string_view>

// The system's name as the state report gives it: "windows" or "linux".
std::string_view osName();

// Hands memory freed by a large piece of work back to the system, so that the
// next one starts from the same footprint instead of on top of the leftovers.
void releaseFreedMemory();
