#include "platform/fatal.h"
#include "app/app.h"

#include <cstdio>
#include <cstdlib>

[[noreturn]] void fatal(const std::string& message) {
    showFatal(message);
    std::fflush(nullptr);
    // Other tasks may still hold the server; there is nothing to tidy.
    std::_Exit(1);
}
