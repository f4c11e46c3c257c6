#pragma once
// The support summary: what a player can copy for support, taken from memory
// and a look at the install folder; nothing is written, and the session token
// is never part of it.
#include "install/installer.h"
#include "localapi/http.h"
#include "localapi/json.h"

#include <chrono>
#include <string>

// "2026-12-20T20:31:05Z"
std::string utcText(std::chrono::system_clock::time_point time);

Json diagnostics(const InstallContext& ctx);

// /api/diagnostics (POST): the summary as JSON.
void apiDiagnostics(InstallContext& ctx, const Request& req, Response& res);
