#include "platform/net.h"

// On Windows SO_REUSEADDR lets a second socket bind a port that is already being
// listened on; the exclusive default is what keeps the port ours.
bool listenerReusesAddress() {
    return false;
}
