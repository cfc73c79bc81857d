// The embedded web server, serviced once per pass of the main loop.
#pragma once

#include <cstdint>

namespace dialwise {

// Opens the listener, or serves at most one waiting connection. -1 when a response
// was sent on this call, else 0.
int16_t CHECKWEB();

// Closes the listener when one is open (the main loop calls it on its way out).
void close_web_listener();

}  // namespace dialwise
