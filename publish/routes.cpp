#include "publish/routes.h"

void addPublishRoutes(Router&, App&) {}
