#include "publish/requests.h"

#include "localapi/json.h"

#include <algorithm>

namespace {
Result<std::pair<std::string, std::string>> twoTexts(std::string_view body, std::string_view a,
                                                     std::string_view b) {
    auto doc = decodeObject(body);
    if (!doc) return std::unexpected(doc.error());
    auto first = textMember(*doc, a);
    if (!first) return std::unexpected(first.error());
    auto second = textMember(*doc, b);
    if (!second) return std::unexpected(second.error());
    return std::pair{std::move(*first), std::move(*second)};
}
}  // namespace

Result<PublishRequest> decodePublishRequest(std::string_view body) {
    auto m = twoTexts(body, "dir", "token");
    if (!m) return std::unexpected(m.error());
    if (m->first.empty() || m->second.empty()) return fail("dir and token are required");
    if (!headerSafe(m->second)) return fail("token holds control characters");
    return PublishRequest{.dir = std::move(m->first), .token = std::move(m->second)};
}

Result<LauncherUploadRequest> decodeLauncherUploadRequest(std::string_view body) {
    auto m = twoTexts(body, "file", "token");
    if (!m) return std::unexpected(m.error());
    if (m->first.empty()) return fail("file is required");
    if (!headerSafe(m->second)) return fail("token holds control characters");
    return LauncherUploadRequest{.file = std::move(m->first), .token = std::move(m->second)};
}

PickKind decodePickKind(std::string_view body) {
    auto doc = decodeObject(body);
    if (!doc) return PickKind::folder;
    auto kind = textMember(*doc, "kind");
    return kind && *kind == "file" ? PickKind::zipFile : PickKind::folder;
}

bool headerSafe(std::string_view token) {
    return std::none_of(token.begin(), token.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f;
    });
}
