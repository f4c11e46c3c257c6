#pragma once
#include "host/app.h"
#include "host/router.h"

void addSelfUpdateRoutes(Router& routes, App& app);
