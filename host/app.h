#pragma once
// Everything the handlers and background tasks of one launcher process share.
#include "auth/signin.h"
#include "host/config.h"
#include "host/lifetime.h"
#include "install/progress.h"
#include "install/services.h"
#include "platform/clock.h"
#include "selfupdate/store.h"

#include <string>

class LocalServer;

struct App {
    Config config;
    Clock& clock;
    InstallState install;
    AliveRecord alive;
    InstallServices installer;
    SignIn signIn;
    LauncherStore launcher;
    LocalServer* server = nullptr;  // set once serving starts; the relaunch closes it
};

// Shows the message and ends the process with exit status 1.
[[noreturn]] void fatal(const std::string& message);
