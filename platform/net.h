#pragma once

// Whether a listening socket should set SO_REUSEADDR. Where the option only lets
// a new listener bind over connections in TIME_WAIT it is wanted (a relaunched
// launcher must get its port back at once); where it lets one program take over
// another's port, it is not.
bool listenerReusesAddress();
