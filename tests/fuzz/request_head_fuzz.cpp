// Request heads as the local server decodes them: refused with 400 or 431,
// or decoded into what the guard and the routes see.
#include "localapi/server.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Request req;
    const int refusal = requestRefusal(bytes, &req);
    if (refusal != -1 && refusal != 0 && refusal != 400 && refusal != 431) std::abort();
    if (refusal == 0 && req.method.empty()) std::abort();
    return 0;
}
