#include "platform/net.h"

// Here SO_REUSEADDR never lets two listeners share a port; it only skips TIME_WAIT.
bool listenerReusesAddress() {
    return true;
}
