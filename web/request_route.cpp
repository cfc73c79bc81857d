// The request line: METHOD SP TARGET SP HTTP/VERSION, ended by CR LF (or LF). The
// target is a path with an optional query after "?"; the path is matched whole.
#include "web/request_route.h"

namespace dialwise {
namespace {

struct PathRoute {
  std::string_view path;
  Route route;
};

constexpr PathRoute kPaths[] = {
    {"/reading.json", Route::reading_json},
    {"/metrics", Route::metrics},
    {"/live", Route::live},
    {"/unit.ttf", Route::digit_font},
};

// Whether the query (without its "?") has the parameter name=value.
bool has_parameter(std::string_view query, std::string_view wanted) {
  while (!query.empty()) {
    const size_t amp = query.find('&');
    if (query.substr(0, amp) == wanted) return true;
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return false;
}

}  // namespace

RouteChoice choose_route(std::string_view request) {
  const size_t end = request.find_first_of("\r\n");
  if (end == std::string_view::npos || end > kMaxRequestLine) return {};  // no whole line
  const std::string_view line = request.substr(0, end);
  if (!line.starts_with("GET /")) return {};
  const size_t space = line.find(' ', 4);
  if (space == std::string_view::npos) return {};
  const std::string_view target = line.substr(4, space - 4);
  const std::string_view version = line.substr(space + 1);
  if (!version.starts_with("HTTP/") || version.find(' ') != std::string_view::npos) return {};

  const size_t question = target.find('?');
  const std::string_view path = target.substr(0, question);
  const std::string_view query =
      question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
  for (const PathRoute& known : kPaths) {
    if (known.path == path) {
      return {known.route, known.route == Route::live && has_parameter(query, "bg=transparent")};
    }
  }
  return {};
}

bool request_head_complete(std::string_view request) {
  return request.find("\r\n\r\n") != std::string_view::npos ||
         request.find("\n\n") != std::string_view::npos;
}

}  // namespace dialwise
