// HTTP responses, byte for byte.
#include "web/http_response.h"

#include <gtest/gtest.h>

#include "base/program_state.h"

#include "base/app_state.h"

namespace dialwise {
namespace {

// Compares the text HTTPRESPONSE builds from a body, a kind and an optional caching choice. The
// body decides the status, 404 when empty and 200 otherwise, except that the kind "redirect" turns
// the body into the target of a generated page. Line ends come from the global CRLF, so the
// fixture sets it after resetting the program state and before a response is built.
class HttpResponseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_program_state();
    CRLF = "\r\n";
  }
};

TEST_F(HttpResponseTest, EmptyBodyIsThe101Byte404) {
  const std::string expected =
      "HTTP/1.1 404 Not Found\r\nServer: zq\r\nContent-Type: text/html\r\n"
      "Content-Length: 0\r\nConnection: close\r\n\r\n";
  const std::string response = HTTPRESPONSE("", "text/html");
  EXPECT_EQ(response, expected);
  EXPECT_EQ(response.size(), 101u);
}

TEST_F(HttpResponseTest, BodyGives200WithItsByteLength) {
  // Nine bytes, matching the Content-Length below. The literal is split because \xE6A would be
  // read as a single hex escape.
  const std::string body =
      "k\xEA and \xE6"
      "A";  // raw bytes count one each
  EXPECT_EQ(HTTPRESPONSE(body, "text/html"),
            "HTTP/1.1 200 OK\r\nServer: zq\r\nContent-Type: text/html\r\n"
            "Content-Length: 9\r\nConnection: close\r\n\r\n" +
                body);
}

TEST_F(HttpResponseTest, RedirectIsA200PageOf75Bytes) {
  // The redirect is an HTML page that refreshes to the target after 2 seconds, not a 3xx status,
  // and its type is text/html rather than the kind passed in.
  const std::string body =
      "<html><head><meta http-equiv='refresh' content='2;URL=\"/\"' /></head></html>";
  ASSERT_EQ(body.size(), 75u);
  EXPECT_EQ(HTTPRESPONSE("/", "redirect"),
            "HTTP/1.1 200 OK\r\nServer: zq\r\nContent-Type: text/html\r\n"
            "Content-Length: 75\r\nConnection: close\r\n\r\n" +
                body);
  // An empty target still makes a page, so still 200.
  EXPECT_EQ(HTTPRESPONSE("", "redirect").substr(0, 17), "HTTP/1.1 200 OK\r\n");
}

TEST_F(HttpResponseTest, KindIsCopiedOrDefaultsToPlainText) {
  EXPECT_NE(HTTPRESPONSE("x", "").find("\r\nContent-Type: text/plain\r\n"), std::string::npos);
  // Only the exact lower-case word selects the redirect; with a capital it is an ordinary content
  // type and the body is sent as given.
  EXPECT_NE(HTTPRESPONSE("x", "Redirect").find("\r\nContent-Type: Redirect\r\n"),
            std::string::npos);
  EXPECT_NE(HTTPRESPONSE("x", "anything; at=all").find("\r\nContent-Type: anything; at=all\r\n"),
            std::string::npos);
}

TEST_F(HttpResponseTest, NoStoreAddsItsHeaderBeforeConnectionClose) {
  EXPECT_EQ(HTTPRESPONSE("{}", "application/json", Caching::kNoStore),
            "HTTP/1.1 200 OK\r\nServer: zq\r\nContent-Type: application/json\r\n"
            "Content-Length: 2\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n{}");
  // The header does not depend on the status: an empty body is still a 404 and carries no-store as
  // well.
  EXPECT_EQ(HTTPRESPONSE("", "font/ttf", Caching::kNoStore),
            "HTTP/1.1 404 Not Found\r\nServer: zq\r\nContent-Type: font/ttf\r\n"
            "Content-Length: 0\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n");
}

// A redirect is the case to try here, since the response replaces both the body and the kind;
// doing that in the caller's own strings would show up.
TEST_F(HttpResponseTest, CallersStringsAreUntouched) {
  std::string body = "/";
  std::string kind = "redirect";
  HTTPRESPONSE(body, kind);
  EXPECT_EQ(body, "/");
  EXPECT_EQ(kind, "redirect");
}

}  // namespace
}  // namespace dialwise
