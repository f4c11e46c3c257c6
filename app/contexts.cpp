#include "app/app.h"

#include "app/window.h"
#include "install/state_report.h"
#include "localapi/server.h"

Contexts contextsFor(App& app) {
    Installer installer{
        .installDir = app.config.installDir,
        .serverUrl = app.config.serverUrl,
        .clock = app.clock,
        .state = app.install,
        .manifests = transportOf(app.manifests),
        .files = transportOf(app.files),
    };
    Contexts c{
        .install = {.installer = installer,
                    .launcherVersion = app.config.version,
                    .port = app.config.port,
                    .launcherOutdated =
                        [&app] { return launcherOutdated(app.launcher, app.config.version); },
                    .openFolder = openPath},
        .auth = {.signIn = app.signIn,
                 .clock = app.clock,
                 .serverUrl = app.config.serverUrl,
                 .port = app.config.port,
                 .openBrowser = openDefaultBrowser},
        .selfUpdate = {.store = app.launcher,
                       .clock = app.clock,
                       .serverUrl = app.config.serverUrl,
                       .version = app.config.version,
                       .http = transportOf(app.launcherHttp),
                       .closeServer =
                           [&app] {
                               if (app.server) app.server->closeAll();
                           }},
        .publish = {.run = app.install.run(),
                    .serverUrl = app.config.serverUrl,
                    .http = transportOf(app.publishHttp)},
    };
    c.publish.stateReport = [install = c.install] { return stateReport(install); };
    return c;
}
