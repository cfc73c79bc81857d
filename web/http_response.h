// One complete HTTP/1.1 response around a body.
#pragma once

#include <string>

namespace dialwise {

// kind: a content type, "redirect" (body is the target address) or empty (text/plain).
// Status 200 for a body with content, 404 for an empty one.
std::string HTTPRESPONSE(std::string body, std::string kind);

}  // namespace dialwise
