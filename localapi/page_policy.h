#pragma once
// What the built-in pages may load and who may show them: the
// Content-Security-Policy and the protection headers every built-in file carries.
#include "localapi/http.h"

#include <string>
#include <string_view>
#include <vector>

// CSP sources ("'sha256-<base64>'") of the inline <style> and <script> blocks of a page.
struct InlineHashes {
    std::vector<std::string> styles;
    std::vector<std::string> scripts;
};

InlineHashes inlineHashes(std::string_view html);

// The policy of a built-in page: scripts and styles from the launcher itself and
// the page's own inline blocks, calls to the launcher and the game server,
// images also from https: and data:, framing by nobody.
std::string pagePolicy(std::string_view serverOrigin, const InlineHashes& hashes);

// CSP, X-Frame-Options, X-Content-Type-Options and Referrer-Policy.
void setProtectionHeaders(Response& res, const std::string& policy);

// Whether the browser says it loads the request into a frame.
bool requestedAsFrame(const Request& req);
