#pragma once
#include "app/app.h"
#include "localapi/router.h"
#include "localapi/static_files.h"

// The local route table over the built-in interface files.
Router buildRoutes(App& app, Contexts& ctx, const StaticFiles& files);

// "/": the sign-in completion page at "/auth/done", else the built-in files.
void serveFiles(const StaticFiles& files, const std::string& serverUrl, const Request& req,
                Response& res);
