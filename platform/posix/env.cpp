#include "platform/env.h"

#include <cstdlib>

std::string getEnv(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}
