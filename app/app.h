#pragma once
// Everything the handlers and background tasks of one launcher process share,
// and the context records each subsystem is given from it.
#include "app/config.h"
#include "app/lifetime.h"
#include "auth/api.h"
#include "auth/signin.h"
#include "install/installer.h"
#include "install/state.h"
#include "platform/clock.h"
#include "platform/http_client.h"
#include "publish/publish.h"
#include "selfupdate/context.h"

#include <string>

class LocalServer;

struct App {
    Config config;
    Clock& clock;
    InstallState install;
    AliveRecord alive;
    // Game files: one client for the process, so its connections are reused.
    HttpClient files;
    // Release manifests; each request carries its own time-out.
    HttpClient manifests;
    // Launcher releases and packages.
    HttpClient launcherHttp;
    // Publishing calls to the game server.
    HttpClient publishHttp;
    SignIn signIn;
    LauncherStore launcher;
    LocalServer* server = nullptr;  // set once serving starts; the relaunch closes it
};

// The subsystems' views of the App, which must outlive them.
struct Contexts {
    InstallContext install;
    AuthContext auth;
    SelfUpdateContext selfUpdate;
    PublishContext publish;
};

Contexts contextsFor(App& app);

// Shows the message and ends the process with exit status 1.
[[noreturn]] void fatal(const std::string& message);
