#pragma once
#include "host/app.h"
#include "host/router.h"

void addAuthRoutes(Router& routes, App& app);
