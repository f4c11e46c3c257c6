#include "platform/random.h"

#include "platform/win32/wide.h"

#include <bcrypt.h>

#include <limits>

Result<std::string> secureRandomBytes(std::size_t count) {
    if (count > std::numeric_limits<ULONG>::max()) return fail("secure random request too large");
    std::string out(count, '\0');
    const NTSTATUS rc = BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(out.data()),
                                        static_cast<ULONG>(count), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (rc < 0) return fail("secure random source unavailable");
    return out;
}
