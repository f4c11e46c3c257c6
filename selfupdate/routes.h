#pragma once
#include "host/app.h"
#include "host/http.h"
#include "host/router.h"

void addSelfUpdateRoutes(Router& routes, App& app);

// Fetches the release afresh, stores it and tells whether it is newer.
void apiLauncherCheck(App& app, const Request& req, Response& res);

// Downloads, verifies and swaps in the newer launcher, then hands over to it.
void apiSelfUpdate(App& app, const Request& req, Response& res);
