#include "install/installer.h"

#include "host/app.h"

Installer installerFor(App& app) {
    return Installer{
        .installDir = app.config.installDir,
        .serverUrl = app.config.serverUrl,
        .clock = app.clock,
        .state = app.install,
        .manifests = [&app](const HttpRequest& r, const BodySink& s) {
            return app.installer.manifests.send(r, s);
        },
        .files = [&app](const HttpRequest& r, const BodySink& s) {
            return app.installer.files.send(r, s);
        },
    };
}
