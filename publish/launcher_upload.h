#pragma once
#include "host/app.h"
#include "host/http.h"

// /api/publish-launcher: sends a launcher package to the game server and
// answers once the upload has ended.
void apiPublishLauncher(const App& app, const Request& req, Response& res);
