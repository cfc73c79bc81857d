// One complete HTTP/1.1 response around a body.
#pragma once

#include <string>

namespace dialwise {

// kind: a content type, "redirect" (body is the target address) or empty (text/plain).
// Status 200 for a body with content, 404 for an empty one.
std::string HTTPRESPONSE(std::string body, std::string kind);

// The answer of the program's own paths (/reading.json, /metrics, /live, /unit.ttf):
// the same head as HTTPRESPONSE's with "Cache-Control: no-store" before
// "Connection: close", so a reader always asks again. Status 200 with a body, 404
// without.
std::string http_answer(const std::string& body, const std::string& content_type);

// The answer to a method the server does not serve: 405, with the methods it does
// serve in "Allow", and no body.
std::string http_method_not_allowed();

// The answer to HEAD: the head that GET's response has, without its body (its
// Content-Length still tells the body's size).
std::string head_of(const std::string& response);

}  // namespace dialwise
