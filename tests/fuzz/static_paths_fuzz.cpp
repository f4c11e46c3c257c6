// Paths, ranges and encodings against the built-in tree and the completion
// page: only the answers a file server gives, and only bytes of the file asked for.
#include "app/routes.h"
#include "fuzz_request.h"
#include "localapi/embedded.h"
#include "localapi/static_files.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {
// Lines: path, Range, Accept-Encoding, then "name:value" headers.
Request requestFrom(std::string_view text) {
    Request req;
    req.method = "GET";
    const char* names[] = {"Range", "Accept-Encoding"};
    forEachLine(text, [&](int n, std::string_view line) {
        if (n == 0)
            req.path = line;
        else if (n <= 2)
            req.headers.emplace_back(names[n - 1], std::string(line));
        else
            addHeaderLine(req, line);
    });
    return req;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const StaticFiles files(embeddedFiles(), "https://play.example");
    const Request req = requestFrom(std::string_view(reinterpret_cast<const char*>(data), size));
    Response res;
    serveFiles(files, "https://play.example", req, res);
    switch (res.status) {
        case 200:
        case 206:
        case 403:
        case 404:
        case 416:
            break;
        default:
            std::abort();
    }
    if (res.status == 200 || res.status == 206) {
        // The content lies inside one built-in file (or is a file unpacked).
        const auto content = res.content();
        bool inside = !res.hasStaticBody || req.path == "/auth/done";
        for (const auto& f : embeddedFiles())
            inside = inside || (content.data() >= f.data.data() &&
                                content.data() + content.size() <= f.data.data() + f.data.size());
        if (!inside) std::abort();
    }
    return 0;
}
