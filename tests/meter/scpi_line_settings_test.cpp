// The line settings text of the model table, read and written back.
#include "meter/scpi_line_settings.h"

#include <gtest/gtest.h>

namespace dialwise::scpi {
namespace {

// Takes settings texts through parse_line_settings and back through line_settings_text, then
// checks that malformed texts are refused with a message that points at the faulty part. The error
// argument is optional: the first test leaves it out, the second reads it.
TEST(ScpiLineSettings, ReadsTheTableForms) {
  struct Case {
    std::string text;
    LineSettings settings;
    // The canonical text, which can differ from the input: letters become lower case and a
    // handshake of none is dropped, so "230400/8n1/none" comes back as "230400/8n1".
    std::string written;
  };
  const Case cases[] = {
      {"9600/8n1", {9600, 8, Parity::kNone, 1, Handshake::kNone}, "9600/8n1"},
      {"9600/8n2/dtrdsr", {9600, 8, Parity::kNone, 2, Handshake::kDtrDsr}, "9600/8n2/dtrdsr"},
      {"115200/8N1", {115200, 8, Parity::kNone, 1, Handshake::kNone}, "115200/8n1"},
      {"4800/7E1/XonXoff", {4800, 7, Parity::kEven, 1, Handshake::kXonXoff}, "4800/7e1/xonxoff"},
      {"1200/7o2/rtscts", {1200, 7, Parity::kOdd, 2, Handshake::kRtsCts}, "1200/7o2/rtscts"},
      {"230400/8n1/none", {230400, 8, Parity::kNone, 1, Handshake::kNone}, "230400/8n1"},
      {"50/5n1", {50, 5, Parity::kNone, 1, Handshake::kNone}, "50/5n1"},
  };
  for (const Case& c : cases) {
    const std::optional<LineSettings> read = parse_line_settings(c.text);
    ASSERT_TRUE(read.has_value()) << c.text;
    EXPECT_EQ(*read, c.settings) << c.text;
    EXPECT_EQ(line_settings_text(*read), c.written) << c.text;
  }
}

TEST(ScpiLineSettings, RefusesWithAReason) {
  struct Case {
    std::string text;
    std::string reason_part;
  };
  // The baud rate has limits: 50 is accepted above, 49 and 4000001 are refused, and 99999999999,
  // too big for 32 bits, must be refused and not wrap round. A trailing slash counts as an empty
  // handshake, which is an error and not the same as none.
  const Case cases[] = {
      {"", "such as 9600/8n1"},
      {"9600", "such as 9600/8n1"},
      {"/8n1", "baud rate"},
      {"9600x/8n1", "baud rate"},
      {"49/8n1", "baud rate"},
      {"4000001/8n1", "baud rate"},
      {"99999999999/8n1", "baud rate"},
      {"9600/9n1", "frame"},
      {"9600/8n3", "frame"},
      {"9600/8x1", "parity"},
      {"9600/8n", "frame"},
      {"9600/8n1/", "handshake"},
      {"9600/8n1/hardware", "handshake"},
      {"9600/8n1/dtrdsr/x", "handshake"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(parse_line_settings(c.text, &error).has_value()) << c.text;
    // A refusal that leaves the error empty fails too, as each row expects some text in it.
    EXPECT_NE(error.find(c.reason_part), std::string::npos) << c.text << ": " << error;
  }
}

}  // namespace
}  // namespace dialwise::scpi
