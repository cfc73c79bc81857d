// Which answer a request gets, from its request line alone. Only a well-formed
// "GET <path> HTTP/x" (or HEAD) for one of the program's own paths gets its own answer;
// a well-formed request line with another method gets 405; every other request,
// malformed, empty or not HTTP at all, gets the reading page (or the 404 for an empty
// request). Pure.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace dialwise {

enum class Route {
  page,           // the reading page (or the 404 of an empty request)
  reading_json,   // GET /reading.json
  metrics,        // GET /metrics
  live,           // GET /live
  digit_font,     // GET /unit.ttf, the font /live draws its digits in
  events,         // GET /events, the readings as Server-Sent Events
  readings_json,  // GET /readings.json, the history
  readings_csv,   // GET /readings.csv
};

enum class Method {
  get,    // GET, and whatever is not a well-formed request line
  head,   // HEAD: GET's head without the body
  other,  // any other method: 405
};

struct RouteChoice {
  Route route = Route::page;
  bool transparent = false;  // /live?bg=transparent
  Method method = Method::get;
  bool operator==(const RouteChoice&) const = default;
};

// A request line longer than this is not looked at: it gets the reading page.
inline constexpr size_t kMaxRequestLine = 2048;

RouteChoice choose_route(std::string_view request);

// The query of a well-formed request line's target (after "?", without it); empty
// when there is none.
std::string_view request_query(std::string_view request);

// The value of a header of the request's head (name matched without regard to case),
// without the blanks around it; nullopt when the head has no such header.
std::optional<std::string_view> request_header(std::string_view request, std::string_view name);

// Whether the request's head has arrived whole (it ends in an empty line), so it can
// be answered at once instead of after the wait.
bool request_head_complete(std::string_view request);

}  // namespace dialwise
