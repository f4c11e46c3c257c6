#include "localapi/page_policy.h"

#include "platform/sha256.h"
#include "platform/text.h"

namespace {
std::string base64(std::string_view bytes) {
    static constexpr char digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 3; ++k)
            v = v << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k) out += k <= n ? digits[(v >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

std::string hashSource(std::string_view content) {
    auto hex = sha256Hex(content);
    // Without a hash the block stays blocked, which shows at once in any test.
    if (!hex) return {};
    std::string raw;
    for (std::size_t i = 0; i + 1 < hex->size(); i += 2)
        raw += static_cast<char>(std::stoi(hex->substr(i, 2), nullptr, 16));
    return "'sha256-" + base64(raw) + "'";
}

// Calls `found` with the content of every <tag ...>…</tag> block whose opening
// tag has no src attribute.
template <class Found>
void eachInlineBlock(std::string_view html, std::string_view tag, Found found) {
    const std::string lower = lowerAscii(html);
    const std::string open = "<" + std::string(tag);
    const std::string close = "</" + std::string(tag);
    std::size_t at = 0;
    while ((at = lower.find(open, at)) != std::string::npos) {
        const auto after = at + open.size();
        const auto tagEnd = lower.find('>', after);
        if (tagEnd == std::string::npos) return;
        const bool isTag = lower[after] == '>' || lower[after] == ' ' || lower[after] == '\n';
        const auto end = lower.find(close, tagEnd);
        if (end == std::string::npos) return;
        const std::string_view attributes(lower.data() + after, tagEnd - after);
        if (isTag && attributes.find("src=") == std::string_view::npos)
            found(html.substr(tagEnd + 1, end - tagEnd - 1));
        at = end;
    }
}

std::string joined(const std::vector<std::string>& sources) {
    std::string out;
    for (const auto& s : sources) out += " " + s;
    return out;
}
}  // namespace

InlineHashes inlineHashes(std::string_view html) {
    InlineHashes out;
    eachInlineBlock(html, "style",
                    [&](std::string_view s) { out.styles.push_back(hashSource(s)); });
    eachInlineBlock(html, "script",
                    [&](std::string_view s) { out.scripts.push_back(hashSource(s)); });
    return out;
}

std::string pagePolicy(std::string_view serverOrigin, const InlineHashes& hashes) {
    const std::string server = serverOrigin.empty() ? "" : " " + std::string(serverOrigin);
    return "default-src 'self'; script-src 'self'" + joined(hashes.scripts) + "; style-src 'self'" +
           joined(hashes.styles) + "; connect-src 'self'" + server +
           "; img-src 'self' data: https:" + server +
           "; font-src 'self'; object-src 'none'; base-uri 'none'; "
           "frame-ancestors 'none'";
}

void setProtectionHeaders(Response& res, const std::string& policy) {
    res.setHeader("Content-Security-Policy", policy);
    res.setHeader("X-Frame-Options", "DENY");
    res.setHeader("X-Content-Type-Options", "nosniff");
    res.setHeader("Referrer-Policy", "no-referrer");
}

bool requestedAsFrame(const Request& req) {
    const auto dest = req.header("Sec-Fetch-Dest");
    return dest == "iframe" || dest == "frame";
}
