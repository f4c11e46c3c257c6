#pragma once
#include "platform/error.h"

#include <cstddef>
#include <string>

// `count` bytes from the system's cryptographically secure random source.
// A system that cannot give them returns an error, never weaker bytes.
Result<std::string> secureRandomBytes(std::size_t count);
