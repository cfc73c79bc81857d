// The request line: METHOD SP TARGET SP HTTP/VERSION, ended by CR LF (or LF). The
// target is a path with an optional query after "?"; the path is matched whole.
#include "web/request_route.h"

namespace dialwise {
namespace {

struct PathRoute {
  std::string_view path;
  Route route;
};

// Paths are compared whole and case-sensitively, so "/live/" or "/LIVE" matches no entry and keeps
// the default Route::page.
constexpr PathRoute kPaths[] = {
    {"/reading.json", Route::reading_json},
    {"/metrics", Route::metrics},
    {"/live", Route::live},
    {"/unit.ttf", Route::digit_font},
    {"/events", Route::events},
    {"/readings.json", Route::readings_json},
    {"/readings.csv", Route::readings_csv},
};

// Whether the query (without its "?") has the parameter name=value.
bool has_parameter(std::string_view query, std::string_view wanted) {
  // For "a=1&bg=transparent" the first "&" is at 3: "a=1" differs, four characters go, and the
  // rest, having no "&", is compared whole. Nothing is percent-decoded.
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
  // A line of exactly kMaxRequestLine characters still passes. The default choice returned here is
  // the page with Method::get.
  if (end == std::string_view::npos || end > kMaxRequestLine) return {};  // no whole line
  const std::string_view line = request.substr(0, end);
  // METHOD SP TARGET SP HTTP/VERSION, the method in capital letters as HTTP's are.
  const size_t first_space = line.find(' ');
  if (first_space == std::string_view::npos || first_space == 0) return {};
  const std::string_view method = line.substr(0, first_space);
  for (const char c : method) {
    if (c < 'A' || c > 'Z') return {};
  }
  const size_t space = line.find(' ', first_space + 1);
  if (space == std::string_view::npos) return {};
  const std::string_view target = line.substr(first_space + 1, space - first_space - 1);
  const std::string_view version = line.substr(space + 1);
  // A second space in what follows the target means a fourth word, so the line is not well formed.
  if (!version.starts_with("HTTP/") || version.find(' ') != std::string_view::npos) return {};
  if (target.empty() || target.front() != '/') {
    // A well-formed line with a target of another shape: the page for GET, as ever.
    if (method == "GET") return {};
    if (method == "HEAD") return {Route::page, false, Method::head};
    return {Route::page, false, Method::other};
  }

  RouteChoice choice;
  if (method == "HEAD") {
    choice.method = Method::head;
  } else if (method != "GET") {
    choice.method = Method::other;
    // Leaving before the path lookup keeps the route at page, so a POST to /events is told apart
    // by its method alone.
    return choice;
  }
  const size_t question = target.find('?');
  // Without a "?" the count is npos, and substr then takes the whole target.
  const std::string_view path = target.substr(0, question);
  const std::string_view query =
      question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
  for (const PathRoute& known : kPaths) {
    if (known.path == path) {
      choice.route = known.route;
      choice.transparent = known.route == Route::live && has_parameter(query, "bg=transparent");
      return choice;
    }
  }
  return choice;
}

// Splits the line as choose_route does but checks neither method nor version, so call it once
// choose_route has accepted the request. The result is a view into the request's own bytes and
// lasts only as long as they do.
std::string_view request_query(std::string_view request) {
  const size_t end = request.find_first_of("\r\n");
  if (end == std::string_view::npos || end > kMaxRequestLine) return {};
  const std::string_view line = request.substr(0, end);
  const size_t first_space = line.find(' ');
  if (first_space == std::string_view::npos) return {};
  const size_t space = line.find(' ', first_space + 1);
  if (space == std::string_view::npos) return {};
  const std::string_view target = line.substr(first_space + 1, space - first_space - 1);
  const size_t question = target.find('?');
  return question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
}

// The first header of that name wins. The value is a view into the request, and a header with
// nothing after its colon gives an empty value, not nullopt.
std::optional<std::string_view> request_header(std::string_view request, std::string_view name) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  // Starting at the first line feed skips the request line.
  size_t at = request.find('\n');
  while (at != std::string_view::npos) {
    const size_t start = at + 1;
    const size_t end = request.find('\n', start);
    std::string_view line =
        request.substr(start, end == std::string_view::npos ? end : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) break;  // the end of the head
    const size_t colon = line.find(':');
    // Equal lengths keep name[i] in range below, and a line without a colon gives npos, which
    // matches no name's length.
    if (colon == name.size()) {
      bool same = true;
      for (size_t i = 0; i < colon && same; ++i) same = lower(line[i]) == lower(name[i]);
      if (same) {
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
          value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
          value.remove_suffix(1);
        return value;
      }
    }
    // After a last line without a line feed this is npos, which ends the loop.
    at = end;
  }
  return std::nullopt;
}

// Either line ending counts, and bytes after the empty line do not matter. The server's ready()
// uses this to answer before kRequestWaitMs is up.
bool request_head_complete(std::string_view request) {
  return request.find("\r\n\r\n") != std::string_view::npos ||
         request.find("\n\n") != std::string_view::npos;
}

}  // namespace dialwise
