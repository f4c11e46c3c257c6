#include "localapi/static_files.h"

#include "localapi/answers.h"
#include "platform/text.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>

namespace {
struct ByteRange {
    std::uint64_t first;
    std::uint64_t length;
};

std::optional<std::uint64_t> parseNumber(std::string_view s) {
    if (s.empty() || s.size() > 18) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return n;
}

enum class RangeKind { Whole, Partial, Unsatisfiable };

// One "bytes=" range; several ranges, or a malformed header, serve the whole file.
RangeKind parseRange(std::string_view header, std::uint64_t size, ByteRange& out) {
    constexpr std::string_view prefix = "bytes=";
    if (header.substr(0, prefix.size()) != prefix) return RangeKind::Whole;
    std::string_view spec = header.substr(prefix.size());
    if (spec.find(',') != std::string_view::npos) return RangeKind::Whole;
    spec = trimmed(spec, " ");
    const auto dash = spec.find('-');
    if (dash == std::string_view::npos) return RangeKind::Whole;
    const auto startText = spec.substr(0, dash);
    const auto endText = spec.substr(dash + 1);
    if (startText.empty()) {
        auto suffix = parseNumber(endText);
        if (!suffix) return RangeKind::Whole;
        if (*suffix == 0 || size == 0) return RangeKind::Unsatisfiable;
        const std::uint64_t len = std::min(*suffix, size);
        out = {size - len, len};
        return RangeKind::Partial;
    }
    auto start = parseNumber(startText);
    if (!start) return RangeKind::Whole;
    if (*start >= size) return RangeKind::Unsatisfiable;
    std::uint64_t last = size - 1;
    if (!endText.empty()) {
        auto end = parseNumber(endText);
        if (!end || *end < *start) return RangeKind::Whole;
        last = std::min(*end, size - 1);
    }
    out = {*start, last - *start + 1};
    return RangeKind::Partial;
}

}  // namespace

std::string contentTypeFor(std::string_view name) {
    static const std::map<std::string, std::string, std::less<>> types = {
        {".css", "text/css; charset=utf-8"},
        {".gif", "image/gif"},
        {".htm", "text/html; charset=utf-8"},
        {".html", "text/html; charset=utf-8"},
        {".ico", "image/x-icon"},
        {".jpeg", "image/jpeg"},
        {".jpg", "image/jpeg"},
        {".js", "text/javascript; charset=utf-8"},
        {".json", "application/json"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".txt", "text/plain; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".webmanifest", "application/manifest+json"},
        {".webp", "image/webp"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
    };
    const auto slash = name.rfind('/');
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return "application/octet-stream";
    auto it = types.find(lowerAscii(name.substr(dot)));
    return it == types.end() ? "application/octet-stream" : it->second;
}

StaticFiles::StaticFiles(std::span<const EmbeddedFile> files) {
    for (const auto& f : files) files_.emplace(std::string(f.name), f.data);
}

void StaticFiles::serve(const Request& req, Response& res) const {
    const std::string_view path = req.path;
    if (!path.starts_with('/')) return errorAnswer(res, 404, "404 page not found");
    const std::string name = path == "/" ? "index.html" : std::string(path.substr(1));
    auto it = files_.find(name);
    if (it == files_.end()) {
        errorAnswer(res, 404, "404 page not found");
        return;
    }
    const std::string_view data = it->second;
    res.setHeader("Accept-Ranges", "bytes");
    res.setHeader("Content-Type", contentTypeFor(name));
    res.hasStaticBody = true;
    res.staticBody = data;

    // The files carry no modification time or tag, so If-Range can never match.
    if (req.hasHeader("If-Range")) return;
    ByteRange range{};
    switch (parseRange(req.header("Range"), data.size(), range)) {
        case RangeKind::Whole:
            return;
        case RangeKind::Unsatisfiable:
            res.hasStaticBody = false;
            errorAnswer(res, 416, "invalid range: failed to overlap");
            res.setHeader("Content-Range", "bytes */" + std::to_string(data.size()));
            return;
        case RangeKind::Partial:
            res.status = 206;
            res.staticBody = data.substr(range.first, range.length);
            res.setHeader("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                               std::to_string(range.first + range.length - 1) +
                                               "/" + std::to_string(data.size()));
            return;
    }
}
