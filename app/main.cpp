#include "app/startup.h"

#include <cstdio>
#include <cstdlib>

int main() {
    const int status = runLauncher();
    // Connection and background tasks may still run; nothing is left to tidy.
    std::fflush(nullptr);
    std::_Exit(status);
}
