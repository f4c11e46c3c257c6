#pragma once
// What the check, the download and the maintenance actions work with. Built from
// the App for requests; unit tests build one around a fake network and clock.
#include "install/progress.h"
#include "platform/clock.h"
#include "platform/http_client.h"

#include <filesystem>
#include <functional>
#include <string>

struct App;

using Transport = std::function<Result<HttpResponse>(const HttpRequest&, const BodySink&)>;

struct Installer {
    std::filesystem::path installDir;
    std::string serverUrl;
    Clock& clock;
    InstallState& state;
    Transport manifests;
    Transport files;
};

Installer installerFor(App& app);
