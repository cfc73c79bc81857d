// The answer a request gets, chosen from its request line: a table of lines, from
// our own paths with and without queries to garbage, a missing path, a bare "/" and
// over-long lines, which all keep the page; HEAD takes GET's route, other methods 405.
#include "web/request_route.h"

#include <gtest/gtest.h>

#include <string>

namespace dialwise {
namespace {

TEST(RequestRoute, ATableOfRequestLines) {
  struct Case {
    std::string request;
    RouteChoice choice;
  };
  const std::string long_path(kMaxRequestLine, 'a');
  const Case cases[] = {
      // clang-format off
      {"GET /reading.json HTTP/1.1\r\nHost: x\r\n\r\n", {Route::reading_json, false}},
      {"GET /reading.json HTTP/1.0\n\n", {Route::reading_json, false}},
      {"GET /reading.json?fields=all HTTP/1.1\r\n\r\n", {Route::reading_json, false}},
      {"GET /metrics HTTP/1.1\r\n\r\n", {Route::metrics, false}},
      {"GET /live HTTP/1.1\r\n\r\n", {Route::live, false}},
      {"GET /live?bg=transparent HTTP/1.1\r\n\r\n", {Route::live, true}},
      {"GET /live?size=big&bg=transparent HTTP/1.1\r\n\r\n", {Route::live, true}},
      {"GET /live?bg=transparentish HTTP/1.1\r\n\r\n", {Route::live, false}},
      {"GET /live?bg=black HTTP/1.1\r\n\r\n", {Route::live, false}},
      {"GET /unit.ttf HTTP/1.1\r\n\r\n", {Route::digit_font, false}},
      {"GET /events HTTP/1.1\r\nLast-Event-ID: 4/9\r\n\r\n", {Route::events, false}},
      {"GET /readings.json?since=3&limit=2 HTTP/1.1\r\n\r\n", {Route::readings_json, false}},
      {"GET /readings.csv HTTP/1.1\r\n\r\n", {Route::readings_csv, false}},
      {"HEAD /readings.csv?since=x HTTP/1.1\r\n\r\n", {Route::readings_csv, false, Method::head}},
      {"GET /events/ HTTP/1.1\r\n\r\n", {}},
      // everything else: the reading page
      {"GET / HTTP/1.1\r\n\r\n", {}},
      {"GET /metrics/ HTTP/1.1\r\n\r\n", {}},
      {"GET /METRICS HTTP/1.1\r\n\r\n", {}},
      {"GET /reading.jsonx HTTP/1.1\r\n\r\n", {}},
      {"GET //metrics HTTP/1.1\r\n\r\n", {}},
      {"GET /metrics\r\n\r\n", {}},                      // no version
      {"GET /metrics HTTP/1.1 extra\r\n\r\n", {}},
      {"GET /metrics FTP/1.1\r\n\r\n", {}},
      {"GET  /metrics HTTP/1.1\r\n\r\n", {}},            // a missing path
      {"GET metrics HTTP/1.1\r\n\r\n", {}},
      {"get /metrics HTTP/1.1\r\n\r\n", {}},
      // HEAD: GET's route, head only; other methods: 405 whatever the path
      {"HEAD /metrics HTTP/1.1\r\n\r\n", {Route::metrics, false, Method::head}},
      {"HEAD /live?bg=transparent HTTP/1.1\r\n\r\n", {Route::live, true, Method::head}},
      {"HEAD / HTTP/1.0\r\n\r\n", {Route::page, false, Method::head}},
      {"HEAD * HTTP/1.1\r\n\r\n", {Route::page, false, Method::head}},
      {"POST /reading.json HTTP/1.1\r\n\r\n", {Route::page, false, Method::other}},
      {"DELETE / HTTP/1.1\r\n\r\n", {Route::page, false, Method::other}},
      {"OPTIONS * HTTP/1.1\r\n\r\n", {Route::page, false, Method::other}},
      {"PUT /metrics HTTP/1.0\n\n", {Route::page, false, Method::other}},
      {"POST /metrics\r\n\r\n", {}},                   // no version: no request line
      {"Get /metrics HTTP/1.1\r\n\r\n", {}},           // no method of HTTP's
      {"GET /metrics HTTP/1.1", {}},                     // the line has not ended
      {"GET /" + long_path + " HTTP/1.1\r\n\r\n", {}},   // over long
      {"GET /live?" + long_path + "&bg=transparent HTTP/1.1\r\n\r\n", {}},
      {std::string("GET /metrics\0 HTTP/1.1\r\n\r\n", 25), {}},
      {"\x01\xff garbage\r\n", {}},
      {"", {}},
      // clang-format on
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choose_route(c.request), c.choice) << c.request.substr(0, 60);
  }
}

TEST(RequestRoute, AHeadIsCompleteAtItsEmptyLine) {
  EXPECT_TRUE(request_head_complete("GET / HTTP/1.1\r\nHost: x\r\n\r\n"));
  EXPECT_TRUE(request_head_complete("GET / HTTP/1.0\n\n"));
  EXPECT_FALSE(request_head_complete("GET / HTTP/1.1\r\nHost: x\r\n"));
  EXPECT_FALSE(request_head_complete(""));
}

TEST(RequestRoute, QueryAndHeaders) {
  const std::string request =
      "GET /readings.json?since=3&limit=2 HTTP/1.1\r\nHost: x\r\nlast-EVENT-id:  7/12 \r\n"
      "\r\nLast-Event-ID: body\r\n";
  EXPECT_EQ(request_query(request), "since=3&limit=2");
  EXPECT_EQ(request_query("GET /readings.json HTTP/1.1\r\n\r\n"), "");
  EXPECT_EQ(request_query("garbage"), "");
  EXPECT_EQ(request_header(request, "Last-Event-ID"), "7/12");
  EXPECT_EQ(request_header(request, "Host"), "x");
  EXPECT_EQ(request_header(request, "Accept"), std::nullopt);
  EXPECT_EQ(request_header("GET / HTTP/1.1\nHost:x\n\n", "host"), "x");
  EXPECT_EQ(request_header("", "Host"), std::nullopt);
}

}  // namespace
}  // namespace dialwise
