#pragma once
#include "host/app.h"
#include "host/router.h"

void addPublishRoutes(Router& routes, App& app);
