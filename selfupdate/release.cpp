#include "selfupdate/release.h"

#include "host/app.h"
#include "selfupdate/outdated.h"

// The release record, its store and the outdated test arrive with the
// self-update; until then start-up has nothing to fetch.
void startLauncherReleaseFetch(App&) {}

bool launcherOutdated(App&) { return false; }
