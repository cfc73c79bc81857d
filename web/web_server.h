// The embedded web server, serviced once per pass of the main loop. Accepted
// connections wait in a small table and are answered as soon as their request is
// there, so the loop never waits for a client; what the server waits for (the
// listener, its clients, their 100 ms) joins the loop's one wait.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/waiting.h"

namespace dialwise {

// Connections that may wait for their request at once; a newcomer to a full table
// gets the oldest one answered early.
inline constexpr size_t kConnectionTable = 16;
// Answers given (and connections accepted) in one pass at most, so a flood of
// clients cannot starve the meter.
inline constexpr int kAnswersPerPass = 8;
// How long a connection's request may take to arrive before it is answered with
// what came (the page, or the 404 when nothing came).
inline constexpr int64_t kRequestWaitMs = 100;
// Of a request only its line is looked at; more than this is not kept, and a
// connection that sent this much is answered at once.
inline constexpr size_t kRequestKept = 8192;

// Opens the listener, or takes new connections and answers those that are ready.
// -1 when a response was given on this call, else 0.
int16_t CHECKWEB();

// Closes the listener and every connection still open (the main loop calls it on
// its way out).
void close_web_listener();

// Connections in the table now (waiting for their request or for their answer to go).
size_t open_web_connections();

// How often a listener that could not be opened (its port taken) is tried again.
inline constexpr int64_t kListenerRetryMs = 250;

// What CHECKWEB waits for: a connection to accept, a request's bytes, room for an
// answer that did not fit, and when the next request's wait runs out (or the listener
// is to be tried again). Due at once while answers wait for the next pass.
void add_web_waits(platform::WaitSet& set, int64_t now_ms);

}  // namespace dialwise
