#include "selfupdate/routes.h"

void addSelfUpdateRoutes(Router&, App&) {}
