#pragma once
struct App;

// Fetches the launcher release record on a background task at start-up and
// stores it for the outdated test of /api/play; returns at once.
void startLauncherReleaseFetch(App& app);
