#include "install/routes.h"

void addInstallRoutes(Router&, App&) {}
