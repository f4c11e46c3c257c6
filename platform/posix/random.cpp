#include "platform/random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

Result<std::string> secureRandomBytes(std::size_t count) {
    std::string out(count, '\0');
    std::size_t filled = 0;
    while (filled < count) {
        const ssize_t n = getrandom(out.data() + filled, count - filled, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            return fail(std::string("secure random source unavailable: ") + std::strerror(errno));
        filled += static_cast<std::size_t>(n);
    }
    return out;
}
