#pragma once
#include "platform/http_client.h"

// What the install subsystem keeps for the life of the process.
struct InstallServices {
    // Game files: one client for the process, so its connections are reused.
    HttpClient files;
    // Release manifests; each request carries its own time-out.
    HttpClient manifests;
};
