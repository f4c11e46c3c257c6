#include "auth/routes.h"

void addAuthRoutes(Router&, App&) {}
