// One complete HTTP/1.1 response around a body.
#pragma once

#include <string>

namespace dialwise {

// Whether a client may keep the answer: the reading page may be kept like any page;
// the program's own paths (/reading.json, /metrics, /live, /unit.ttf) answer with
// "Cache-Control: no-store", so a reader always asks again.
enum class Caching { kAllowed, kNoStore };

// kind: a content type, "redirect" (body is the target address) or empty (text/plain).
// Status 200 for a body with content, 404 for an empty one. With Caching::kNoStore
// the header "Cache-Control: no-store" comes before "Connection: close".
std::string HTTPRESPONSE(std::string body, std::string kind, Caching caching = Caching::kAllowed);

// The answer to a method the server does not serve: 405, with the methods it does
// serve in "Allow", and no body.
std::string http_method_not_allowed();

// An answer with another status ("400 Bad Request", "503 Service Unavailable") whose
// body is one line of plain text saying why; not to be kept.
std::string http_error(const std::string& status, const std::string& reason);

// The answer to HEAD: the head that GET's response has, without its body (its
// Content-Length still tells the body's size).
std::string head_of(const std::string& response);

}  // namespace dialwise
