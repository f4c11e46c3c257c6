#pragma once
#include "host/app.h"
#include "host/router.h"

void addInstallRoutes(Router& routes, App& app);
