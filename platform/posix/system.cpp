#include "platform/system.h"

#include <malloc.h>

std::string_view osName() {
    return "linux";
}

void releaseFreedMemory() {
    ::malloc_trim(0);
}
