// One complete HTTP/1.1 response: status line, four headers (five with no-store),
// empty line, body. The status follows from the body alone: content gives 200, an
// empty body 404.
#include "web/http_response.h"

#include "base/app_state.h"

namespace dialwise {

std::string HTTPRESPONSE(std::string body, std::string kind, Caching caching) {
  if (kind == "redirect") {
    // A small page that sends the browser on to the target after two seconds.
    body =
        "<html><head><meta http-equiv='refresh' content='2;URL=\"" + body + "\"' /></head></html>";
    kind = "text/html";
  } else if (kind.empty()) {
    kind = "text/plain";
  }
  const char* status = body.empty() ? "HTTP/1.1 404 Not Found" : "HTTP/1.1 200 OK";

  std::string response;
  response.reserve(body.size() + 160);
  response += status + CRLF;
  response += "Server: zq" + CRLF;
  response += "Content-Type: " + kind + CRLF;
  response += "Content-Length: " + std::to_string(body.size()) + CRLF;
  if (caching == Caching::kNoStore) response += "Cache-Control: no-store" + CRLF;
  response += "Connection: close" + CRLF;
  response += CRLF;
  response += body;
  return response;
}

std::string http_method_not_allowed() {
  std::string response;
  response += "HTTP/1.1 405 Method Not Allowed" + CRLF;
  response += "Server: zq" + CRLF;
  response += "Allow: GET, HEAD" + CRLF;
  response += "Content-Type: text/plain" + CRLF;
  response += "Content-Length: 0" + CRLF;
  response += "Connection: close" + CRLF;
  response += CRLF;
  return response;
}

std::string http_error(const std::string& status, const std::string& reason) {
  const std::string body = reason + "\n";
  std::string response;
  response += "HTTP/1.1 " + status + CRLF;
  response += "Server: zq" + CRLF;
  response += "Content-Type: text/plain; charset=utf-8" + CRLF;
  response += "Content-Length: " + std::to_string(body.size()) + CRLF;
  response += "Cache-Control: no-store" + CRLF;
  response += "Connection: close" + CRLF;
  response += CRLF;
  return response + body;
}

std::string head_of(const std::string& response) {
  const std::string end_of_head = CRLF + CRLF;
  const size_t end = response.find(end_of_head);
  if (end == std::string::npos) return response;
  return response.substr(0, end + end_of_head.size());
}

}  // namespace dialwise
