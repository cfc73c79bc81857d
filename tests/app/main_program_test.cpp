// The whole program on the real screen facility over a recording window backend and
// the fake services: Ctrl+C, SIGTERM or SIGHUP (an end requested from outside) ends it
// through its normal end from wherever it waits, with the port, the web listener and
// both logs closed and exit code 0.
#include "app/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "base/app_state.h"
#include "tests/support/fake_backend.h"
#include "tests/support/fake_services.h"

namespace dialwise {
namespace {

constexpr char kLog[] = "dialwise_20251213_154502.log";
constexpr char kCsv[] = "dialwise_20251213_154502.csv";

class MainProgramTest : public ::testing::Test {
 public:  // the cases of a table arrange and watch the fixture
  void SetUp() override {
    fake.process.exe = "/opt/meters/dialwise";
    fake.process.command = "/opt/meters/dialwise COM3 -port8080 -rows5";
  }

  bool closed(const std::string& name) const {
    const auto& c = fake.files.closed;
    return std::find(c.begin(), c.end(), name) != c.end();
  }

  testing::FakeServices fake;
  testing::FakeBackend backend;
};

TEST_F(MainProgramTest, AnEndRequestedFromOutsideEndsThroughTheNormalEnd) {
  struct Case {
    const char* name;
    std::function<void(MainProgramTest&)> arrange;
    std::function<bool(MainProgramTest&)> signal_when;
    bool logs_open;  // the logs were made before the signal came
  };
  const Case cases[] = {
      {"running: the loop has served the web once", [](MainProgramTest&) {},
       [](MainProgramTest& t) { return APP.WEBHOST != 0 && t.fake.port.is_open; }, true},
      {"identifying: the meter has been asked once and not answered yet",
       [](MainProgramTest& t) { t.fake.port.replies.clear(); },
       [](MainProgramTest& t) { return t.fake.port.written.find("*IDN?") != std::string::npos; },
       false},
      {"an error box is up: the CSV file could not be made",
       [](MainProgramTest& t) { t.fake.files.create_errors[kCsv] = 70; },
       [](MainProgramTest& t) { return !t.backend.box_titles.empty(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_program_state();
    fake.files = {};
    fake.sockets = {};
    fake.port = {};
    fake.port.replies["*IDN?"] = "FLUKE, 45, 0, 1.6 D1.6\r\n";
    backend.box_titles.clear();
    c.arrange(*this);
    fake.process.ending_when = [&] { return c.signal_when(*this); };

    EXPECT_EQ(main_program(backend), 0);
    EXPECT_FALSE(fake.port.is_open);
    EXPECT_GE(fake.port.close_calls, 1);
    if (c.logs_open) {
      EXPECT_TRUE(closed(kLog));
    } else {
      EXPECT_TRUE(fake.files.created.empty());
    }
    EXPECT_EQ(APP.WEBHOST, 0);
    EXPECT_EQ(fake.sockets.closed.size(), fake.sockets.opened_ports.empty() ? 0u : 1u);
  }
}

}  // namespace
}  // namespace dialwise
