#pragma once
// The self-update endpoints.
#include "localapi/http.h"
#include "selfupdate/context.h"

// Fetches the release afresh, stores it and tells whether it is newer.
void apiLauncherCheck(SelfUpdateContext& ctx, const Request& req, Response& res);

// Downloads, verifies and swaps in the newer launcher, then hands over to it.
void apiSelfUpdate(SelfUpdateContext& ctx, const Request& req, Response& res);
