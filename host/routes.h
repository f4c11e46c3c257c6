#pragma once
#include "host/app.h"
#include "host/router.h"
#include "host/static_files.h"

// The local route table over the built-in interface files.
Router buildRoutes(App& app, const StaticFiles& files);

// "/": the sign-in completion page at "/auth/done", else the built-in files.
void serveFiles(const StaticFiles& files, const Request& req, Response& res);
