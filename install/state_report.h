#pragma once
#include "host/app.h"
#include "host/http.h"
#include "host/json.h"

// The state report, built anew from the install directory on every call.
Json stateReport(const App& app);

// /api/state, any method.
void apiState(const App& app, const Request& req, Response& res);
