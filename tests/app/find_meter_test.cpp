// --find on fakes: the candidates tried in order on a fresh start screen each, a busy
// or forbidden port skipped with its reason on standard error, the first Fluke taken
// as if its port had been named, and the failure screen that names the ports tried.
#include "app/find_meter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/program.h"
#include "base/app_state.h"
#include "base/errors.h"
#include "screen/presentation/table_mode.h"
#include "tests/support/fake_error_box.h"
#include "tests/support/fake_screen.h"
#include "tests/support/fake_services.h"

namespace dialwise {
namespace {

using Lines = std::vector<std::string>;

// INIT keeps part of this for the title: the text after "FLUKE, " and without the line end, so the
// title ends in "45, 1234567, 1.0 D1.0".
constexpr char kIdentification[] = "FLUKE, 45, 1234567, 1.0 D1.0\r\n";

// INIT works on global state and on the fakes held here. Googletest builds a new fixture for each
// test, but a test that loops over cases has to reset both itself between two INIT calls.
class FindMeter : public ::testing::Test {
 protected:
  void SetUp() override {
    // CRLF is part of the program's global state, so the case loops below set it again after
    // reset_program_state().
    CRLF = "\r\n";
    fake.process.exe = "/opt/meters/dialwise";
    fake.port.replies["*IDN?"] = kIdentification;
    // A key for the failure screen, which ends in wait_key.
    screen.screen.keys = {"x"};
  }
  // TearDown runs before the fixture's members are destroyed, so the program closes its port and
  // files while the fakes still exist.
  void TearDown() override { close_everything(); }

  void command_line(const std::string& arguments) {
    fake.process.command = "/opt/meters/dialwise " + arguments;
  }
  // INIT, with what it wrote to standard error.
  int16_t init(std::string& errors) {
    ::testing::internal::CaptureStderr();
    // -1 means that a meter was found and its port is open; 0 means that the start ended on the
    // failure screen. Googletest allows one capture of standard error at a time, so the capture is
    // ended right after this call.
    const int16_t result = INIT();
    errors = ::testing::internal::GetCapturedStderr();
    return result;
  }
  // Compares whole call strings, so "color 14 0" does not count the red screen's "color 14 4".
  size_t count(const std::string& call) const {
    const auto& calls = screen.screen.calls;
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
  }

  testing::FakeServices fake;
  testing::ScopedFakeScreen screen;
  testing::ScopedFakeErrorBox box;
};

// The search goes through DIALWISE_PORTS in its own order, then through the system's serial
// devices, and ends at the first Fluke. The four kinds of port here are silent, busy, answering
// and never reached.
TEST_F(FindMeter, RunsOnTheFirstPortWhereAFlukeAnswersAsIfItHadBeenNamed) {
  command_line("--find -port8080 -rows5");
  fake.process.env["DIALWISE_PORTS"] = "/dev/pts/1:/dev/pts/2";
  fake.devices.add("/dev/ttyS0");
  fake.devices.add("/dev/ttyUSB0");
  fake.devices.add("/dev/ttyUSB1");
  fake.port.silent = {"/dev/pts/1", "/dev/ttyS0"};          // open, but no Fluke there
  fake.port.open_errors["/dev/pts/2"] = kPermissionDenied;  // another program holds it
  // The open error alone does not tell busy from forbidden. With an access of kMayOpen, a denied
  // open is reported as busy; with kDenied it would be a matter of permission.
  fake.devices.devices["/dev/pts/2"].access = platform::DeviceAccess::kMayOpen;
  std::string errors;
  EXPECT_EQ(init(errors), -1);
  // /dev/ttyUSB1 is missing from the list because the search stopped at /dev/ttyUSB0.
  EXPECT_EQ(fake.port.opened, (Lines{"/dev/pts/1", "/dev/pts/2", "/dev/ttyS0", "/dev/ttyUSB0"}));
  EXPECT_EQ(APP.PORT, "/dev/ttyUSB0");
  EXPECT_EQ(APP.TITLE, "dialwise (/dev/ttyUSB0) 45, 1234567, 1.0 D1.0");
  EXPECT_EQ(APP.WEBPORT, 8080);
  // -rows5 is stored as one more than the number given.
  EXPECT_EQ(APP.ROWS, 6);
  EXPECT_TRUE(fake.port.is_open);
  EXPECT_EQ(errors,
            "dialwise: /dev/pts/1: no Fluke answered\n"
            "dialwise: /dev/pts/2: skipped: busy: another program has it open\n"
            "dialwise: /dev/ttyS0: no Fluke answered\n");
  // Each port on a fresh start screen, its name in the title while it is tried.
  EXPECT_EQ(count("color 14 0"), 4u);
  // Four ports were opened, the busy one among them, so the start screen is drawn four times.
  EXPECT_EQ(count("locate 5 15 hidden"), 4u);
  EXPECT_EQ(count("title 'dialwise (/dev/pts/2 connecting...)'"), 1u);
  EXPECT_EQ(count("title 'dialwise (/dev/ttyUSB0 connecting...)'"), 1u);
  // A port that is passed over does not stop the search for a key.
  EXPECT_EQ(count("wait_key"), 0u);
  EXPECT_EQ(screen.screen.grid.row_text(1), kTableHeader);  // table mode, as asked
}

TEST_F(FindMeter, AForbiddenOrMissingPortIsSkippedWithItsReason) {
  struct Case {
    int open_error;
    platform::DeviceAccess access;
    const char* reason;
  };
  // The first two cases have the same open error and differ only in access. The last error has no
  // wording of its own for the search, so its general text follows "skipped: ".
  const Case cases[] = {
      {kPermissionDenied, platform::DeviceAccess::kDenied,
       "skipped: permission denied (join the dialout group)"},
      {kPermissionDenied, platform::DeviceAccess::kMayOpen,
       "skipped: busy: another program has it open"},
      {kFileNotFound, platform::DeviceAccess::kMissing, "skipped: no such device"},
      {kDeviceUnavailable, platform::DeviceAccess::kMayOpen, "skipped: Device unavailable"},
  };
  for (const Case& c : cases) {
    reset_program_state();
    CRLF = "\r\n";
    command_line("--find");
    // Emptied first, so that the access set for the case before does not carry over. The
    // assignment to open_errors below replaces the old entries in the same way.
    fake.devices = {};
    fake.devices.add("/dev/ttyS0").access = c.access;
    fake.devices.add("/dev/ttyS1");
    fake.port.open_errors = {{"/dev/ttyS0", c.open_error}};
    std::string errors;
    EXPECT_EQ(init(errors), -1) << c.reason;
    EXPECT_EQ(errors, std::string("dialwise: /dev/ttyS0: ") + c.reason + "\n");
    // The search went on past the failed port to the second one, where the Fluke's reply is
    // waiting.
    EXPECT_EQ(APP.PORT, "/dev/ttyS1");
    close_everything();
  }
}

TEST_F(FindMeter, WithoutAFlukeTheRedScreenNamesThePortsTried) {
  command_line("--find");
  fake.process.env["DIALWISE_PORTS"] = "/dev/pts/1:/dev/pts/22";
  fake.devices.add("/dev/ttyS0");
  fake.port.silent = {"/dev/pts/1", "/dev/ttyS0"};
  fake.port.open_errors["/dev/pts/22"] = kFileNotFound;
  std::string errors;
  EXPECT_EQ(init(errors), 0);
  // The full sequence from the change to red up to the key. The last text is printed without
  // "eol", unlike the two above it.
  const Lines red = {"color 14 4",
                     "clear",
                     "locate 5 15 hidden",
                     "print 'Fluke Not Found on any port !' eol",
                     "locate 7 12 hidden",
                     "print 'Please check port and try again' eol",
                     "locate 9 3 hidden",
                     "print 'Tried: /dev/pts/1 /dev/pts/22 /dev/ttyS0'",
                     "beep",
                     "wait_key"};
  const auto& calls = screen.screen.calls;
  const auto from = std::find(calls.begin(), calls.end(), "color 14 4");
  ASSERT_NE(from, calls.end());
  // Compared up to the end of the calls, so nothing may be drawn after wait_key.
  EXPECT_EQ(Lines(from, calls.end()), red);
  // Columns count from 1 and the string from 0, so column 3 is offset 2; the text is 40 characters
  // long.
  EXPECT_EQ(screen.screen.grid.row_text(9).substr(2, 40),
            "Tried: /dev/pts/1 /dev/pts/22 /dev/ttyS0");
  EXPECT_EQ(screen.screen.grid.cell(12, 57), (TextCell{' ', 14, 4}));  // red to the last cell
  // The lines for single ports go on with "/dev/" after "dialwise: ", so this finds the closing
  // summary and leaves them out.
  EXPECT_EQ(errors.substr(errors.rfind("dialwise: no")),
            "dialwise: no Fluke found on /dev/pts/1, /dev/pts/22, /dev/ttyS0\n");
  // A failed search leaves no port named, not even the last one tried.
  EXPECT_EQ(APP.PORT, "");
  EXPECT_FALSE(fake.port.is_open);
  EXPECT_TRUE(fake.files.created.empty());
}

TEST_F(FindMeter, WithNoPortToTryTheRedScreenSaysSo) {
  command_line("--find");
  std::string errors;
  EXPECT_EQ(init(errors), 0);
  EXPECT_EQ(screen.screen.grid.row_text(5).substr(14, 29), "Fluke Not Found on any port !");
  EXPECT_EQ(screen.screen.grid.row_text(9).substr(2, 32), "No serial port was found to try.");
  EXPECT_EQ(errors, "dialwise: no serial port found to try (see --list-ports)\n");
  EXPECT_TRUE(fake.port.opened.empty());
  EXPECT_EQ(count("wait_key"), 1u);
}

// The name wins even with --find after it. /dev/ttyS0 is there to be found, and the list of opened
// ports shows that it was left alone.
TEST_F(FindMeter, ANamedPortIsUsedAsItStandsWithoutASearch) {
  command_line("COM3 --find");
  fake.devices.add("/dev/ttyS0");
  fake.port.open_error = kFileNotFound;
  std::string errors;
  EXPECT_EQ(init(errors), 0);
  EXPECT_EQ(fake.port.opened, Lines{"COM3"});
  EXPECT_EQ(screen.screen.grid.row_text(5).substr(14, 25), "Fluke Not Found on COM3 !");
  EXPECT_EQ(errors, "dialwise: COM3: no such device\n");
}

// A named port that gives no meter says why, as --find does: the red screen's first
// lines stay, row 9 and standard error give the reason.
TEST_F(FindMeter, ANamedPortThatFailsSaysWhy) {
  struct Case {
    int open_error;
    platform::DeviceAccess access;
    const char* reply;  // what the device answers "*IDN?" with (nullptr: the Fluke's)
    const char* why;
  };
  // An open error of 0 lets the port open, and then the reply decides: an empty one is "no
  // answer", another maker's is quoted without its line end. In the other cases the open fails, so
  // the reason comes from the error and the access.
  const Case cases[] = {
      {kFileNotFound, platform::DeviceAccess::kMissing, nullptr, "no such device"},
      {kPermissionDenied, platform::DeviceAccess::kDenied, nullptr,
       "permission denied (join the dialout group)"},
      {kPermissionDenied, platform::DeviceAccess::kMayOpen, nullptr,
       "busy: another program has it open"},
      {kPathFileAccessError, platform::DeviceAccess::kNotADevice, nullptr, "not a device"},
      {0, platform::DeviceAccess::kMayOpen, "", "no answer"},
      {0, platform::DeviceAccess::kMayOpen, "HP 34401A\r\n",
       "not a Fluke (it answered \"HP 34401A\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    reset_program_state();
    CRLF = "\r\n";
    command_line("/dev/ttyUSB0");
    fake.devices = {};
    fake.devices.devices["/dev/ttyUSB0"].access = c.access;
    fake.port.open_error = c.open_error;
    if (c.reply != nullptr) fake.port.replies["*IDN?"] = c.reply;
    std::string errors;
    EXPECT_EQ(init(errors), 0);
    // The same reasons as in a search, but without "skipped: ", since there is no next port to go
    // on to.
    EXPECT_EQ(errors, std::string("dialwise: /dev/ttyUSB0: ") + c.why + "\n");
    EXPECT_EQ(screen.screen.grid.row_text(5).substr(14, 33), "Fluke Not Found on /dev/ttyUSB0 !");
    const std::string why_row = "Why: " + std::string(c.why);
    EXPECT_EQ(screen.screen.grid.row_text(9).substr(2, why_row.size()), why_row);
    close_everything();
    // Puts back the Fluke's reply, because a case with nullptr relies on finding it there.
    fake.port.replies["*IDN?"] = kIdentification;
  }
}

// Settings after the port's name go over the meter's; --meter=MODEL brings the
// model's own; a wrong setting is said plainly.
TEST_F(FindMeter, LineSettingsFollowTheModelAndThePortsName) {
  struct Case {
    const char* arguments;
    platform::LineSettings line;  // what the port is opened with
  };
  // From the top: the defaults; every setting given with the name, where 7E2 is 7 data bits, even
  // parity and 2 stop bits; the model's own settings; and a model given after the port, where only
  // the rate is overridden.
  const Case cases[] = {
      {"/dev/ttyUSB0", {9600, 8, platform::Parity::none, 1, platform::FlowControl::none}},
      {"/dev/ttyUSB0?baud=115200&format=7E2&handshake=xonxoff",
       {115200, 7, platform::Parity::even, 2, platform::FlowControl::xon_xoff}},
      {"--meter=34401a /dev/ttyUSB0",
       {9600, 8, platform::Parity::none, 2, platform::FlowControl::dtr_dsr}},
      {"/dev/ttyUSB0?baud=4800 --meter=XDM1041",
       {4800, 8, platform::Parity::none, 1, platform::FlowControl::none}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    reset_program_state();
    CRLF = "\r\n";
    command_line(c.arguments);
    fake.port.replies["*IDN?"] = "HEWLETT-PACKARD,34401A,0,10-5-2\n";
    std::string errors;
    EXPECT_EQ(init(errors), -1) << errors;
    // The settings after "?" are cut off before the port is opened. back() is used because the
    // list keeps the ports of earlier cases.
    EXPECT_EQ(fake.port.opened.back(), "/dev/ttyUSB0");
    EXPECT_EQ(fake.port.line, c.line);
    // This identification is shown whole but for its line end, while the Fluke's loses its maker's
    // name.
    EXPECT_EQ(APP.TITLE, "dialwise (" + APP.PORT + ") HEWLETT-PACKARD,34401A,0,10-5-2");
    close_everything();
  }
  reset_program_state();
  command_line("/dev/ttyUSB0?baud=fast");
  std::string errors;
  EXPECT_EQ(init(errors), 0);
  // The message repeats the argument as typed and quotes the word it could not use.
  EXPECT_EQ(errors,
            "dialwise: /dev/ttyUSB0?baud=fast: baud wants a whole number from 1 to 4000000, "
            "not \"fast\"\n");
  reset_program_state();
  command_line("--meter=hp3458 /dev/ttyUSB0");
  EXPECT_EQ(init(errors), 0);
  EXPECT_NE(errors.find("--meter wants one of fluke45, 34401a"), std::string::npos) << errors;
  fake.port.replies["*IDN?"] = kIdentification;
}

TEST(TriedPortsLines, PortsPackedIntoTheRowsAndTheRestCounted) {
  const std::vector<std::string> few = {"/dev/pts/1", "/dev/ttyS0"};
  EXPECT_EQ(tried_ports_lines(few, 53, 4), Lines{"Tried: /dev/pts/1 /dev/ttyS0"});
  EXPECT_EQ(tried_ports_lines({}, 53, 4), Lines{"No serial port was found to try."});

  std::vector<std::string> many;
  // Names of 12 or 13 characters after a 7-character margin fit at most three to a row of 53, so
  // four rows cannot hold 40 ports and the rest must be counted.
  for (int i = 0; i < 40; ++i) many.push_back("/dev/ttyUSB" + std::to_string(i));
  const Lines lines = tried_ports_lines(many, 53, 4);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].rfind("Tried: /dev/ttyUSB0 /dev/ttyUSB1 ", 0), 0u) << lines[0];
  // Later rows are indented by seven spaces, the width of "Tried: ", so the names line up.
  for (size_t i = 1; i < lines.size(); ++i)
    EXPECT_EQ(lines[i].rfind("       /dev/", 0), 0u) << lines[i];
  for (const std::string& line : lines) EXPECT_LE(line.size(), 53u) << line;
  // Every port shown or counted, once.
  size_t shown = 0;
  for (const std::string& line : lines) {
    // "/dev/" occurs once in each name, so counting it counts the ports shown.
    for (size_t at = line.find("/dev/"); at != std::string::npos; at = line.find("/dev/", at + 1))
      ++shown;
  }
  const std::string last = lines.back();
  const size_t more = last.find(" and ");
  ASSERT_NE(more, std::string::npos) << last;
  // Shown and counted ports must add up to 40: with 11 shown, the row would end in " and 29 more".
  EXPECT_EQ(last.substr(more), " and " + std::to_string(many.size() - shown) + " more");

  const std::string long_name =
      "/dev/serial/by-id/usb-Some_Very_Long_Adapter_Name_123456789-if00-port0";
  const Lines cut = tried_ports_lines({long_name}, 53, 4);
  ASSERT_EQ(cut.size(), 1u);
  // A name too long for a row of its own is cut to fill it exactly: 7 for "Tried: ", 43 of the
  // name and 3 dots make 53.
  EXPECT_EQ(cut[0], "Tried: " + long_name.substr(0, 43) + "...");
}

}  // namespace
}  // namespace dialwise
