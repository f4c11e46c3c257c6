#include "localapi/static_files.h"

#include "localapi/answers.h"
#include "localapi/page_policy.h"
#include "platform/text.h"

#include <zlib.h>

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

// Unpacks a gzip stream built with the executable; nullopt if it is not whole.
std::optional<std::string> gunzip(std::string_view packed, std::uint64_t size) {
    std::string out(size, '\0');
    z_stream zs{};
    if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    zs.avail_in = static_cast<uInt>(packed.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&zs, Z_FINISH);
    const bool whole = rc == Z_STREAM_END && zs.total_out == size;
    inflateEnd(&zs);
    if (!whole) return std::nullopt;
    return out;
}

void setContent(Response& res, std::string_view part, std::optional<std::string>& owned) {
    if (owned) {
        res.hasStaticBody = false;
        res.body = std::string(part);
    } else {
        res.hasStaticBody = true;
        res.staticBody = part;
    }
}
}  // namespace

bool acceptsGzip(std::string_view header) {
    std::optional<bool> gzip;
    bool any = false;
    while (!header.empty()) {
        const auto comma = header.find(',');
        const auto item = header.substr(0, comma);
        header.remove_prefix(comma == std::string_view::npos ? header.size() : comma + 1);
        const auto semicolon = item.find(';');
        const std::string coding = lowerAscii(trimmed(item.substr(0, semicolon), " \t"));
        bool weighted = true;
        if (semicolon != std::string_view::npos) {
            const auto param = trimmed(item.substr(semicolon + 1), " \t");
            if (param.starts_with("q=") || param.starts_with("Q="))
                weighted = param.substr(2).find_first_not_of("0.") != std::string_view::npos;
        }
        if (coding == "gzip" || coding == "x-gzip") gzip = gzip.value_or(false) || weighted;
        if (coding == "*") any = weighted;
    }
    return gzip.value_or(any);
}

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
        {".map", "application/json"},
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

StaticFiles::StaticFiles(std::span<const EmbeddedFile> files, std::string_view serverOrigin)
    : basePolicy_(pagePolicy(serverOrigin, {})) {
    for (const auto& f : files) {
        files_.emplace(std::string(f.name), f);
        if (!f.name.ends_with(".html")) continue;
        // Hashed once here, so the policy always matches the page that is served.
        auto plain = f.gzipped ? gunzip(f.data, f.size) : std::string(f.data);
        if (plain)
            policies_.emplace(std::string(f.name), pagePolicy(serverOrigin, inlineHashes(*plain)));
    }
}

const std::string& StaticFiles::policyFor(std::string_view name) const {
    auto it = policies_.find(name);
    return it == policies_.end() ? basePolicy_ : it->second;
}

void StaticFiles::serve(const Request& req, Response& res) const {
    const std::string_view path = req.path;
    const std::string name =
        path == "/" ? "index.html" : std::string(path.substr(path.starts_with('/') ? 1 : 0));
    setProtectionHeaders(res, policyFor(name));
    if (!path.starts_with('/')) return errorAnswer(res, 404, "404 page not found");
    // Framed, the launcher's buttons could be clicked for another page.
    if (requestedAsFrame(req)) return errorAnswer(res, 403, "forbidden");
    auto it = files_.find(name);
    if (it == files_.end()) {
        errorAnswer(res, 404, "404 page not found");
        return;
    }
    const EmbeddedFile& file = it->second;
    res.setHeader("Accept-Ranges", "bytes");
    res.setHeader("Content-Type", contentTypeFor(name));
    std::optional<std::string> owned;
    if (file.gzipped) {
        res.setHeader("Vary", "Accept-Encoding");
        if (!req.hasHeader("Range") && acceptsGzip(req.header("Accept-Encoding"))) {
            res.setHeader("Content-Encoding", "gzip");
            return setContent(res, file.data, owned);
        }
        owned = gunzip(file.data, file.size);
        if (!owned) return errorAnswer(res, 500, "שגיאה פנימית בלאנצ'ר");
    }
    const std::string_view data = owned ? std::string_view(*owned) : file.data;
    setContent(res, data, owned);

    // The files carry no modification time or tag, so If-Range can never match.
    if (req.hasHeader("If-Range")) return;
    ByteRange range{};
    switch (parseRange(req.header("Range"), data.size(), range)) {
        case RangeKind::Whole:
            return;
        case RangeKind::Unsatisfiable:
            errorAnswer(res, 416, "invalid range: failed to overlap");
            res.setHeader("Content-Range", "bytes */" + std::to_string(data.size()));
            return;
        case RangeKind::Partial:
            res.status = 206;
            setContent(res, data.substr(range.first, range.length), owned);
            res.setHeader("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                               std::to_string(range.first + range.length - 1) +
                                               "/" + std::to_string(data.size()));
            return;
    }
}
