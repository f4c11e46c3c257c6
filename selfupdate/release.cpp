#include "selfupdate/release.h"

#include "host/app.h"

// The release record, its store and the outdated test arrive with the
// self-update; until then start-up has nothing to fetch.
void startLauncherReleaseFetch(App&) {}
