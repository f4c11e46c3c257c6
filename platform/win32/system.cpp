#include "platform/system.h"

std::string_view osName() {
    return "windows";
}

// The process heap gives back whole free regions by itself.
void releaseFreedMemory() {}
