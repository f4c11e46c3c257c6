#pragma once
#include <string>
#include <string_view>

// The system's name as the state report gives it: "windows" or "linux".
std::string_view osName();

// Hands memory freed by a large piece of work back to the system, so that the
// next one starts from the same footprint instead of on top of the leftovers.
void releaseFreedMemory();

// The system's name, version and processor kind for a support summary, such as
// "Linux 6.1.0-18-amd64 x86_64" or "Windows 10.0.19045 x64".
std::string systemDescription();

// How many processors this process may run on (fewer than the machine has when
// it is pinned to some); at least 1.
unsigned usableProcessors();
