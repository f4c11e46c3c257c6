#include "publish/requests.h"

#include "localapi/json.h"

#include <algorithm>

namespace {
Result<std::pair<std::string, std::string>> twoTexts(std::string_view body, std::string_view a,
                                                     std::string_view b) {
    const Json doc = TRY(decodeObject(body));
    auto first = TRY(textMember(doc, a));
    auto second = TRY(textMember(doc, b));
    return std::pair{std::move(first), std::move(second)};
}
}  // namespace

Result<PublishRequest> decodePublishRequest(std::string_view body) {
    auto [dir, token] = TRY(twoTexts(body, "dir", "token"));
    if (dir.empty() || token.empty()) return fail("dir and token are required");
    if (!headerSafe(token)) return fail("token holds control characters");
    return PublishRequest{.dir = std::move(dir), .token = std::move(token)};
}

Result<LauncherUploadRequest> decodeLauncherUploadRequest(std::string_view body) {
    auto [file, token] = TRY(twoTexts(body, "file", "token"));
    if (file.empty()) return fail("file is required");
    if (!headerSafe(token)) return fail("token holds control characters");
    return LauncherUploadRequest{.file = std::move(file), .token = std::move(token)};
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
