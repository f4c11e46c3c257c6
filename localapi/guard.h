#pragma once
// What every request passes before it reaches a route.
#include "localapi/http.h"

#include <cstdint>

// Admits only requests addressed to 127.0.0.1 at our port (a page that rebinds
// its own host name to 127.0.0.1 is refused), from our own page or without an
// Origin, and API posts only with the exact JSON content type.
Handler localOnly(std::uint16_t port, Handler next);

// Answers every method but POST with 405.
Handler post(Handler handler);
