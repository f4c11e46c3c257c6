#pragma once
struct App;

// True when the stored launcher release is newer than this launcher.
bool launcherOutdated(App& app);
