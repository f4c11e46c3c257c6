#pragma once
#include "localapi/http.h"
#include "publish/publish.h"

// /api/publish-launcher: sends a launcher package to the game server and
// answers once the upload has ended.
void apiPublishLauncher(PublishContext& ctx, const Request& req, Response& res);
