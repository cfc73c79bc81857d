// Which answer a request gets, from its request line alone. Only a well-formed
// "GET <path> HTTP/x" for one of the program's own paths gets its own answer; every
// other request, malformed, empty or not HTTP at all, gets the reading page (or the
// 404 for an empty request), so a browser pointed anywhere sees the reading. Pure.
#pragma once

#include <cstddef>
#include <string_view>

namespace dialwise {

enum class Route {
  page,          // the reading page (or the 404 of an empty request)
  reading_json,  // GET /reading.json
  metrics,       // GET /metrics
  live,          // GET /live
  digit_font,    // GET /unit.ttf, the font /live draws its digits in
};

struct RouteChoice {
  Route route = Route::page;
  bool transparent = false;  // /live?bg=transparent
  bool operator==(const RouteChoice&) const = default;
};

// A request line longer than this is not looked at: it gets the reading page.
inline constexpr size_t kMaxRequestLine = 2048;

RouteChoice choose_route(std::string_view request);

// Whether the request's head has arrived whole (it ends in an empty line), so it can
// be answered at once instead of after the wait.
bool request_head_complete(std::string_view request);

}  // namespace dialwise
