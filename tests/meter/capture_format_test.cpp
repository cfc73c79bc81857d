// Capture lines: every byte written readably and read back exactly; malformed lines
// named by their number; a torn last line is no error.
#include "meter/capture_format.h"

#include <gtest/gtest.h>

namespace dialwise {
namespace {

constexpr auto kTo = CaptureDirection::kToMeter;
constexpr auto kFrom = CaptureDirection::kFromMeter;

// `line` is the complete text expected, its ending newline included. Event times are whole
// microseconds and the line shows milliseconds with three decimals, so 21408 becomes 21.408 and 5
// becomes 0.005.
struct LineCase {
  CaptureEvent event;
  std::string line;
};

TEST(CaptureFormat, EventsAsLines) {
  // The meter's own CR and LF come out as the escapes \r and \n, so the only raw newline is the
  // one that ends the line, and a reply of two lines still makes one capture line. The case with a
  // NUL in it passes its length, 10, because a string built from the literal alone would stop at
  // the NUL.
  const LineCase cases[] = {
      {{0, kTo, "*IDN?\r\n"}, "0.000 > *IDN?\\r\\n\n"},
      {{21408, kFrom, "FLUKE, 45, 0, 1.6 D1.6\r\n=>\r\n"},
       "21.408 < FLUKE, 45, 0, 1.6 D1.6\\r\\n=>\\r\\n\n"},
      {{1022117001, kFrom, "+1.2345E+0 VDC\r\n"}, "1022117.001 < +1.2345E+0 VDC\\r\\n\n"},
      // a backslash doubled, control bytes and bytes above 126 in hex
      {{5, kFrom, std::string("a\\b\t\x11\x13\0\x7f\xe6\xff", 10)},
       "0.005 < a\\\\b\\x09\\x11\\x13\\x00\\x7f\\xe6\\xff\n"},
      // spaces at either end stay visible; inside they are spaces
      {{999, kFrom, " +1 VDC "}, "0.999 < \\x20+1 VDC\\x20\n"},
      {{1000, kTo, " "}, "1.000 > \\x20\n"},
      // a time before the start counts as the start
      {{-40, kTo, "x"}, "0.000 > x\n"},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(format_capture_event(c.event), c.line) << c.line;
  }
  EXPECT_EQ(capture_header_line(), "# dialwise capture 1\n");
}

TEST(CaptureFormat, EveryByteReadsBack) {
  std::string all;
  // Each of the 256 byte values once, from 0xff down to NUL, so that the backslash, CR, LF and
  // space all sit inside one event and not at its ends.
  for (int value = 255; value >= 0; --value) all.push_back(static_cast<char>(value));
  // Two events share the time 1: equal times are in order, and only an earlier time is refused.
  // The last time is 24 hours in microseconds, more than 32 bits can hold.
  const std::vector<CaptureEvent> events = {// clang-format off
      {0, kTo, "*IDN?\r\n"}, {1, kFrom, all}, {1, kFrom, " "}, {2500, kFrom, "  two  "},
      {86400000000, kTo, "FORMAT 2\r\n"}};
                                            // clang-format on
  std::string text = capture_header_line();
  for (const CaptureEvent& event : events) text += format_capture_event(event);
  const CaptureFile file = read_capture(text);
  EXPECT_EQ(file.error, "");
  EXPECT_FALSE(file.torn_last_line);
  EXPECT_EQ(file.events, events);
}

TEST(CaptureFormat, WhatAReaderTakesBesides) {
  const std::string text =
      "# dialwise capture 1 written by meter-sim\r\n"
      "# a comment\n"
      "\n"
      "0.000 > *IDN?\\R\r\n";
  // Escapes are case-sensitive: \r is known, \R is not. Columns count from 1 over the whole line:
  // "0.000 > " takes 8 and "*IDN?" takes 5, so the backslash stands at 14.
  EXPECT_EQ(
      read_capture(text).error,
      "line 4: unknown escape \"\\R\" at column 14 (\\\\, \\r, \\n, \\t and \\xNN are known)");
  // The reader takes more than the writer produces: CR LF line ends, \t for the tab that is
  // written as \x09, hex digits in either case, and raw control or high bytes. A last line without
  // a newline still becomes an event if its text can be read.
  const CaptureFile file = read_capture(
      "# dialwise capture 1 written by meter-sim\r\n# a comment\n\n"
      "1.500 < tab\\there\\x0A\\x0d raw\x01\xb5\r\n7.000 > end");
  EXPECT_EQ(file.error, "");
  // The parentheses around the vector keep the commas inside its braces from splitting the macro's
  // arguments.
  EXPECT_EQ(file.events, (std::vector<CaptureEvent>{{1500, kFrom, "tab\there\n\r raw\x01\xb5"},
                                                    {7000, kTo, "end"}}));
}

struct BadCase {
  std::string text;
  std::string error;
};

TEST(CaptureFormat, MalformedLinesNamedByNumber) {
  const std::string header = "# dialwise capture 1\n";
  const BadCase cases[] = {
      {"", "line 1: the file is empty: not a dialwise capture"},
      {"0.000 > *IDN?\n",
       "line 1: not a dialwise capture: the first line must be \"# dialwise capture 1\""},
      {"# dialwise capture 2\n",
       "line 1: capture format version \"2\" is not one this program reads (1)"},
      {"# dialwise capture",
       "line 1: not a dialwise capture: the first line must be \"# dialwise capture 1\""},
      {header + "0.000 > a\n12.34 < b\n",
       "line 3: the time must be milliseconds with three decimals, such as 12.345, not \"12.34\""},
      {header + "12 < b\n",
       "line 2: the time must be milliseconds with three decimals, such as 12.345, not \"12\""},
      {header + "-1.000 < b\n",
       "line 2: the time must be milliseconds with three decimals, such as 12.345, not \"-1.000\""},
      {header + "1e3.000 < b\n",
       "line 2: the time must be milliseconds with three decimals, such as 12.345, not "
       "\"1e3.000\""},
      {header + "1234567890123.000 < b\n",
       "line 2: the time must be milliseconds with three decimals, such as 12.345, not "
       "\"1234567890123.000\""},
      {header + "1.000 <\n",
       "line 2: an event is TIME DIRECTION BYTES, such as \"12.345 < +1.2345E+0 VDC\\r\\n\""},
      {header + "1.000 < \n",
       "line 2: an event is TIME DIRECTION BYTES, such as \"12.345 < +1.2345E+0 VDC\\r\\n\""},
      {header + "1.000 <x\n",
       "line 2: an event is TIME DIRECTION BYTES, such as \"12.345 < +1.2345E+0 VDC\\r\\n\""},
      {header + "1.000 = x\n",
       "line 2: the direction must be \">\" (to the meter) or \"<\" (from the meter), not \"=\""},
      {header + "5.000 < a\n4.999 > b\n",
       "line 3: the time 4.999 is before the time of the event before it (5.000)"},
      {header + "1.000 < ab\\\n", "line 2: a lone \"\\\" at the end of the line"},
      {header + "1.000 < ab\\x4\n", "line 2: \"\\x\" wants two hex digits, at column 11"},
      {header + "1.000 < ab\\xg0\n", "line 2: \"\\x\" wants two hex digits, at column 11"},
  };
  for (const BadCase& c : cases) {
    EXPECT_EQ(read_capture(c.text).error, c.error) << c.text;
  }
  // The events before the bad line are kept.
  EXPECT_EQ(read_capture(header + "0.000 > a\n0.001 < b\nbad\n").events.size(), 2u);
}

TEST(CaptureFormat, TornLastLineIsLeftOut) {
  // The text ends in a lone backslash with no newline after it. The same backslash before a
  // newline is an error in the cases above; here the line counts as torn, so the flag is set and
  // only the event before it is kept.
  const std::string text = "# dialwise capture 1\n0.000 > *IDN?\\r\\n\n21.408 < FLUKE, 45\\";
  const CaptureFile torn = read_capture(text);
  EXPECT_EQ(torn.error, "");
  EXPECT_TRUE(torn.torn_last_line);
  EXPECT_EQ(torn.events, (std::vector<CaptureEvent>{{0, kTo, "*IDN?\r\n"}}));
  // Cut anywhere, a capture reads without error, each event whole or left out.
  const std::string whole =
      "# dialwise capture 1\n0.000 > *IDN?\\r\\n\n21.408 < FLUKE\\x2c 45\\r\\n\n";
  // The cuts begin just after the header, because a header cut short is an error of its own. The
  // last pass, with `cut` equal to the size, reads the uncut text, whose two events give the upper
  // bound.
  for (size_t cut = std::string("# dialwise capture 1\n").size(); cut <= whole.size(); ++cut) {
    const CaptureFile file = read_capture(whole.substr(0, cut));
    EXPECT_EQ(file.error, "") << cut;
    EXPECT_LE(file.events.size(), 2u);
  }
}

TEST(CaptureFormat, LineByLineAsAWhole) {
  // The reader keeps its line count and the last event's time between calls, and takes each line
  // without its newline. The header and the comment give kNothing but are still counted, which
  // makes the bad line number 4.
  CaptureLineReader reader;
  EXPECT_EQ(reader.read_line("# dialwise capture 1").kind, CaptureLineReader::Kind::kNothing);
  const CaptureLineReader::Result event = reader.read_line("3.250 < +1E+9 OHMS\\r\\n");
  ASSERT_EQ(event.kind, CaptureLineReader::Kind::kEvent);
  EXPECT_EQ(event.event, (CaptureEvent{3250, kFrom, "+1E+9 OHMS\r\n"}));
  EXPECT_EQ(reader.read_line("# note").kind, CaptureLineReader::Kind::kNothing);
  // 3.249 is measured against the 3.250 of two lines before: the comment between them does not
  // clear the last time.
  const CaptureLineReader::Result bad = reader.read_line("3.249 < x");
  EXPECT_EQ(bad.kind, CaptureLineReader::Kind::kError);
  EXPECT_EQ(bad.error, "line 4: the time 3.249 is before the time of the event before it (3.250)");
  EXPECT_EQ(reader.line_number(), 4);
}

}  // namespace
}  // namespace dialwise
