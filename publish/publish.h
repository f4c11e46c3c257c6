#pragma once
// Publishing a release folder as the game server's current release.
#include "localapi/http.h"
#include "localapi/json.h"
#include "platform/error.h"
#include "platform/http_client.h"
#include "run/progress.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

// What the publishing endpoints work with.
struct PublishContext {
    RunRecord& run;
    std::string serverUrl;
    Transport http;
    // The install state report, which /api/publish answers.
    std::function<Json()> stateReport;
};

struct PublishJob {
    std::string serverUrl;
    std::filesystem::path folder;
    std::string token;
    std::chrono::milliseconds timeout = std::chrono::seconds(600);
};

// Hashes the folder, uploads what the server lacks and posts the manifest,
// writing Total, File and Done as it goes. The first failure ends it.
Result<void> publish(const PublishJob& job, const Transport& http, RunRecord& run);

// The two files every release must have, each a file and not a folder.
bool isReleaseFolder(const std::filesystem::path& folder);

// /api/publish: starts the publish task and answers the state report.
void apiPublish(PublishContext& ctx, const Request& req, Response& res);
