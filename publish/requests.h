#pragma once
// The request bodies of the publishing endpoints.
#include "platform/error.h"
#include "platform/picker.h"

#include <string>
#include <string_view>

struct PublishRequest {
    std::string dir;
    std::string token;
};

struct LauncherUploadRequest {
    std::string file;
    std::string token;
};

// Fails unless both members are texts and neither is empty.
Result<PublishRequest> decodePublishRequest(std::string_view body);
// Fails unless `file` is a non-empty text; the token may be empty.
Result<LauncherUploadRequest> decodeLauncherUploadRequest(std::string_view body);
// Only the exact text "file" asks for the package dialog; anything else,
// unreadable bodies included, asks for the folder.
PickKind decodePickKind(std::string_view body);

// A token goes into a request header; line breaks and other control bytes in
// it would add headers of their own.
bool headerSafe(std::string_view token);
