#pragma once
// The launcher release the game server offers, and how it is fetched.
#include "platform/error.h"
#include "platform/http_client.h"

#include <cstddef>
#include <string>
#include <string_view>

struct SelfUpdateContext;

struct LauncherRelease {
    std::string version;
    std::string zipSha256;  // hexadecimal, letters in either case
    std::string exeSha256;
    std::string notes;
};

// The body of a 200 answer, at most `limit` bytes (a longer one is cut there).
// Any other status is the error "HTTP <status>": its body is not read past the
// first piece, so an error page that stalls or breaks off is still that status.
Result<std::string> fetchOk(const Transport& http, const HttpRequest& request, std::size_t limit);

// Reads one release record: text members matched without regard to case; a
// member of another type, an empty version or a digest that is not 64
// characters long makes it unreadable.
Result<LauncherRelease> decodeLauncherRelease(std::string_view body);

// GET <server>/launcher/version.json?t=<unix seconds>: 15 s for the whole
// exchange, at most 64 KiB of body read.
Result<LauncherRelease> fetchLauncherRelease(const Transport& http, const std::string& serverUrl);

// Fetches the launcher release record on a background task at start-up and
// stores it for the outdated test of /api/play; returns at once.
void startLauncherReleaseFetch(SelfUpdateContext& ctx);
