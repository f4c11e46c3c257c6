// Paths, ranges and encodings against the built-in tree and the completion
// page: only the answers a file server gives, and only bytes of the file asked for.
#include "app/routes.h"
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
    int line = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const auto item = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line == 0)
            req.path = item;
        else if (line <= 2)
            req.headers.emplace_back(names[line - 1], std::string(item));
        else if (auto colon = item.find(':'); colon != std::string_view::npos)
            req.headers.emplace_back(std::string(item.substr(0, colon)),
                                     std::string(item.substr(colon + 1)));
        ++line;
    }
    return req;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const StaticFiles files(embeddedFiles());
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
