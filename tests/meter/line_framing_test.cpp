// Cutting the meter's bytes into lines, apart from decoding them: CR ends a line, LF is
// nothing wherever it stands, a line may come in any number of blocks, and a line that
// never ends keeps only its first 4096 bytes.
#include "meter/line_framing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dialwise {
namespace {

using namespace std::string_literals;

struct FramingCase {
  const char* name;
  std::vector<std::string> blocks;  // as the reads bring them
  std::vector<std::string> lines;   // every line completed, in order
  std::string partial;              // what waits for its CR afterwards
};

TEST(LineFraming, BlocksBecomeLines) {
  const FramingCase cases[] = {
      // clang-format off
      {"CR LF lines", {"+1E+0 VDC\r\n+2E+0 VDC\r\n"}, {"+1E+0 VDC", "+2E+0 VDC"}, ""},
      {"a line in pieces", {"+1.2", "345E+0 V", "DC\r"}, {"+1.2345E+0 VDC"}, ""},
      {"CR and LF in different blocks", {"A\r", "\nB\r", "\n"}, {"A", "B"}, ""},
      {"lone CR is an empty line", {"\r", "\r\n"}, {"", ""}, ""},
      {"LF dropped anywhere", {"A\nB\r"}, {"AB"}, ""},
      {"LF only never ends a line", {"x\ny\n"}, {}, "xy"},
      {"half a line waits", {"+1E+0 VDC\r\n+2.0"}, {"+1E+0 VDC"}, "+2.0"},
      {"control and high bytes kept", {"\t\0\x01\x7f\x80\xe6\xea\xff\r"s},
       {"\t\0\x01\x7f\x80\xe6\xea\xff"s}, ""},
      {"no bytes", {"", ""}, {}, ""},
      // clang-format on
  };
  for (const FramingCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string partial;
    std::vector<std::string> lines;
    for (const std::string& block : c.blocks) frame_lines(partial, block, lines);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(partial, c.partial);
  }
}

// A SCPI meter ends its lines with LF, some with CR LF: either is one end, and the
// pair split over two reads is still one.
TEST(LineFraming, LfLinesEndAtLfCrOrCrLf) {
  const FramingCase cases[] = {
      // clang-format off
      {"LF lines", {"+1.0E+00\n+2.0E+00\n"}, {"+1.0E+00", "+2.0E+00"}, ""},
      {"CR LF lines", {"A\r\nB\r\n"}, {"A", "B"}, ""},
      {"CR LF split over reads", {"A\r", "\nB\r", "\n"}, {"A", "B"}, ""},
      {"a reply in pieces", {"+1.2", "3456E", "+00\n"}, {"+1.23456E+00"}, ""},
      {"lone CR ends a line", {"A\rB\n"}, {"A", "B"}, ""},
      {"empty lines", {"\n\r\n"}, {"", ""}, ""},
      {"half a line waits", {"OWON,XDM\n+1"}, {"OWON,XDM"}, "+1"},
      // clang-format on
  };
  for (const FramingCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string partial;
    bool after_cr = false;
    std::vector<std::string> lines;
    for (const std::string& block : c.blocks) frame_lf_lines(partial, after_cr, block, lines);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(partial, c.partial);
  }
  std::string partial(kMaxLineBytes, 'x');
  bool after_cr = false;
  std::vector<std::string> lines;
  frame_lf_lines(partial, after_cr, "yyy\n", lines);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], std::string(kMaxLineBytes, 'x'));
}

TEST(LineFraming, AnEndlessLineKeepsItsFirst4096BytesWhateverTheBlocks) {
  std::string endless;
  for (int i = 0; i < 10000; ++i) endless.push_back(static_cast<char>('0' + i % 10));
  for (const size_t block : {size_t{1}, size_t{7}, size_t{4096}, size_t{10000}}) {
    SCOPED_TRACE(block);
    std::string partial;
    std::vector<std::string> lines;
    for (size_t at = 0; at < endless.size(); at += block) {
      frame_lines(partial, std::string_view(endless).substr(at, block), lines);
      EXPECT_LE(partial.size(), kMaxLineBytes);
    }
    frame_lines(partial, "\n\r\n+1.2345E+0 VDC\r", lines);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], endless.substr(0, kMaxLineBytes));
    EXPECT_EQ(lines[1], "+1.2345E+0 VDC");  // the next line is whole
  }
}

}  // namespace
}  // namespace dialwise
