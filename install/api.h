#pragma once
// The check and update endpoints; the others are in maintenance.h and state_report.h.
#include "install/installer.h"
#include "localapi/http.h"

// /api/check: a check unless busy, then the state report.
void apiCheck(InstallContext& ctx, const Request& req, Response& res);
// /api/update: starts a download unless busy, then the state report.
void apiUpdate(InstallContext& ctx, const Request& req, Response& res);
// /api/pause: ends the running download at the next chunk, then the state report.
void apiPause(InstallContext& ctx, const Request& req, Response& res);
// /api/limit: {"bytesPerSecond": N}, 0 for none; kept until the launcher ends. 204.
void apiLimit(InstallContext& ctx, const Request& req, Response& res);
