// The request guard over any method, path and headers: a request it passes on
// is addressed to our host, from our origin or none, and an API post is JSON.
#include "fuzz_request.h"
#include "localapi/guard.h"
#include "platform/text.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {
constexpr std::uint16_t kPort = 47200;

// Lines: method, path, then "name:value" headers.
Request requestFrom(std::string_view text) {
    Request req;
    forEachLine(text, [&](int n, std::string_view line) {
        if (n == 0)
            req.method = line;
        else if (n == 1)
            req.path = line;
        else
            addHeaderLine(req, line);
    });
    return req;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Request req = requestFrom(std::string_view(reinterpret_cast<const char*>(data), size));
    bool passed = false;
    const Handler guarded = localOnly(kPort, [&](const Request&, Response&) { passed = true; });
    Response res;
    guarded(req, res);
    if (!passed) {
        if (res.status != 403 && res.status != 415) std::abort();
        return 0;
    }
    if (req.header("Host") != "127.0.0.1:47200") std::abort();
    const auto origin = req.header("Origin");
    if (!origin.empty() && origin != "http://127.0.0.1:47200") std::abort();
    if (req.method == "POST" && req.path.starts_with("/api/") &&
        req.header("Content-Type") != "application/json")
        std::abort();
    return 0;
}
