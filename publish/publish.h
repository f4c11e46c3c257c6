#pragma once
// Publishing a release folder as the game server's current release.
#include "host/app.h"
#include "host/http.h"
#include "install/progress.h"
#include "platform/error.h"
#include "platform/http_client.h"

#include <chrono>
#include <filesystem>
#include <string>

struct PublishJob {
    std::string serverUrl;
    std::filesystem::path folder;
    std::string token;
    std::chrono::milliseconds timeout = std::chrono::seconds(600);
};

// Hashes the folder, uploads what the server lacks and posts the manifest,
// writing Total, File and Done as it goes. The first failure ends it.
Result<void> publish(const PublishJob& job, HttpClient& client, InstallState& install);

// The two files every release must have, each a file and not a folder.
bool isReleaseFolder(const std::filesystem::path& folder);

// /api/publish: starts the publish task and answers the state report.
void apiPublish(App& app, const Request& req, Response& res);
