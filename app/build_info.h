#pragma once
// Build settings, compiled into the executable rather than the core library so
// that launchers of other versions can share one build of everything else.
extern const char* const kServerUrl;
extern const char* const kLauncherVersion;
