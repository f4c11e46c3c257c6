#pragma once
#include "install/installer.h"
#include "localapi/http.h"
#include "localapi/json.h"

// The state report, built anew from the install directory on every call.
Json stateReport(const InstallContext& ctx);

// /api/state, any method.
void apiState(const InstallContext& ctx, const Request& req, Response& res);
