// Writing and reading capture lines: the time, the direction and the escaped bytes.
#include "meter/capture_format.h"

#include <algorithm>
#include <optional>

namespace dialwise {
namespace {

// Turns capture events into single text lines and reads such lines back. Writing ends in
// format_capture_event, which joins the time, the direction mark and the escaped bytes;
// read_capture cuts a whole text at its LFs and hands each line to a CaptureLineReader. That
// reader carries the line count and the last event's time from call to call, so one reader must
// get the lines of one capture in order, header first. Both ways take the direction marks from
// kDirections.
constexpr std::string_view kHeaderStart = "# dialwise capture ";
constexpr std::string_view kVersion = "1";
constexpr char kHex[] = "0123456789abcdef";
// More digits before the point than this would overflow the microseconds (about
// 31 years of capture).
constexpr size_t kMaxTimeDigits = 12;

struct DirectionMark {
  CaptureDirection direction;
  char mark;
};
constexpr DirectionMark kDirections[] = {{CaptureDirection::kToMeter, '>'},
                                         {CaptureDirection::kFromMeter, '<'}};

// The escapes a reader takes besides \xNN (\t only from a hand-edited file).
struct Escape {
  char letter;
  char byte;
};
constexpr Escape kEscapes[] = {{'\\', '\\'}, {'r', '\r'}, {'n', '\n'}, {'t', '\t'}};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The value 0 to 15 of a hex digit in either case, or -1, which read_line also uses for a digit
// that is missing.
int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string at_line(int line, const std::string& text) {
  return "line " + std::to_string(line) + ": " + text;
}

// Quotes text for an error message. Escaping keeps control bytes from breaking the one-line
// message; the cut to 20 counts bytes before they are escaped, so the quoted text can be longer.
std::string shown(std::string_view text) {
  constexpr size_t kShown = 20;
  std::string out = escape_capture_bytes(text.substr(0, kShown));
  if (text.size() > kShown) out += "...";
  return "\"" + out + "\"";
}

// "12.345" as microseconds.
std::optional<int64_t> parse_time(std::string_view text) {
  const size_t point = text.find('.');
  // One to twelve digits must stand before the point and three after it: "12.345" has its point at
  // index 2 and a length of 2 + 4.
  if (point == std::string_view::npos || point == 0 || point > kMaxTimeDigits ||
      text.size() != point + 4) {
    return std::nullopt;
  }
  int64_t us = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Leaving out the point turns milliseconds with three decimals into whole microseconds:
    // "12.345" adds up to 12345. A sign or a second point fails the digit test below.
    if (i == point) continue;
    if (!is_digit(text[i])) return std::nullopt;
    us = us * 10 + (text[i] - '0');
  }
  return us;
}

}  // namespace

std::string capture_header_line() {
  return std::string(kHeaderStart) + std::string(kVersion) + "\n";
}

std::string format_capture_time(int64_t at_us) {
  at_us = std::max<int64_t>(at_us, 0);
  // Adding 1000 and dropping the leading 1 keeps the zeros of the fraction: 12005 us gives "1005",
  // then "005", and the result is "12.005".
  const std::string fraction = std::to_string(1000 + at_us % 1000).substr(1);
  return std::to_string(at_us / 1000) + "." + fraction;
}

std::string escape_capture_bytes(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + 8);
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Where char is signed, a byte above 127 would be negative and its shifted value would index
    // outside kHex.
    const auto byte = static_cast<unsigned char>(bytes[i]);
    // Only the very first and the very last byte count as edges; spaces between them stay
    // readable.
    const bool edge_space = byte == ' ' && (i == 0 || i + 1 == bytes.size());
    if (byte == '\\') {
      out += "\\\\";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte < 0x20 || byte > 0x7e || edge_space) {
      out += "\\x";
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 15]);
    } else {
      out.push_back(static_cast<char>(byte));
    }
  }
  return out;
}

std::string format_capture_event(const CaptureEvent& event) {
  char mark = '<';
  for (const DirectionMark& entry : kDirections) {
    if (entry.direction == event.direction) mark = entry.mark;
  }
  return format_capture_time(event.at_us) + " " + mark + " " + escape_capture_bytes(event.bytes) +
         "\n";
}

CaptureLineReader::Result CaptureLineReader::read_line(std::string_view line) {
  ++line_;
  Result result;
  // Every failure returns through here. Since line_ is already counted up, the message numbers
  // lines from 1.
  auto error = [&](const std::string& text) {
    result.kind = Kind::kError;
    result.error = at_line(line_, text);
    return result;
  };
  // A CR that belongs to an event is written as the escape \r, so a raw one at the end is part of
  // the line end.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

  if (line_ == 1) {
    if (line.substr(0, kHeaderStart.size()) != kHeaderStart) {
      return error("not a dialwise capture: the first line must be \"" + std::string(kHeaderStart) +
                   std::string(kVersion) + "\"");
    }
    std::string_view version = line.substr(kHeaderStart.size());
    // The version ends at the next space or at the end of the line: "1 note" passes as version 1,
    // while "10" does not.
    version = version.substr(0, version.find(' '));
    if (version != kVersion) {
      return error("capture format version " + shown(version) + " is not one this program reads (" +
                   std::string(kVersion) + ")");
    }
    return result;
  }
  if (line.empty() || line.front() == '#') return result;

  const size_t space = line.find(' ');
  // Without a space the whole line is taken as the time, so a bad time is reported before a bad
  // layout.
  const std::string_view time = line.substr(0, space);
  const std::optional<int64_t> at_us = parse_time(time);
  if (!at_us) {
    return error("the time must be milliseconds with three decimals, such as 12.345, not " +
                 shown(time));
  }
  // npos is tested first because adding to it would wrap around. At least one byte must follow the
  // second space: "0.000 > A" has its space at index 5 and a size of 9, just 5 + 4.
  if (space == std::string_view::npos || line.size() < space + 4 || line[space + 2] != ' ') {
    return error("an event is TIME DIRECTION BYTES, such as \"12.345 < +1.2345E+0 VDC\\r\\n\"");
  }
  const char mark = line[space + 1];
  const auto direction =
      std::find_if(std::begin(kDirections), std::end(kDirections),
                   [&](const DirectionMark& entry) { return entry.mark == mark; });
  if (direction == std::end(kDirections)) {
    return error("the direction must be \">\" (to the meter) or \"<\" (from the meter), not " +
                 shown(line.substr(space + 1, 1)));
  }
  // Equal times pass, as two events can fall in the same microsecond.
  if (*at_us < last_us_) {
    return error("the time " + format_capture_time(*at_us) +
                 " is before the time of the event before it (" + format_capture_time(last_us_) +
                 ")");
  }

  const std::string_view escaped = line.substr(space + 3);
  std::string bytes;
  bytes.reserve(escaped.size());
  for (size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] != '\\') {
      bytes.push_back(escaped[i]);
      continue;
    }
    // The column counts from 1 in the whole line: the escaped bytes begin at index space + 3,
    // which is column space + 4.
    const size_t column = space + 4 + i;
    if (i + 1 == escaped.size()) return error("a lone \"\\\" at the end of the line");
    const char letter = escaped[i + 1];
    if (letter == 'x') {
      const int high = i + 2 < escaped.size() ? hex_value(escaped[i + 2]) : -1;
      const int low = i + 3 < escaped.size() ? hex_value(escaped[i + 3]) : -1;
      if (high < 0 || low < 0) {
        return error("\"\\x\" wants two hex digits, at column " + std::to_string(column));
      }
      bytes.push_back(static_cast<char>(high * 16 + low));
      // With the loop's own step this passes all four characters of \xNN.
      i += 3;
      continue;
    }
    const auto escape = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                     [&](const Escape& entry) { return entry.letter == letter; });
    if (escape == std::end(kEscapes)) {
      return error("unknown escape \"\\" + escape_capture_bytes(escaped.substr(i + 1, 1)) +
                   "\" at column " + std::to_string(column) +
                   " (\\\\, \\r, \\n, \\t and \\xNN are known)");
    }
    bytes.push_back(escape->byte);
    ++i;
  }
  // Set only once the whole line has been read, so a malformed event does not move the time that
  // later lines are checked against.
  last_us_ = *at_us;
  result.kind = Kind::kEvent;
  result.event = {*at_us, direction->direction, std::move(bytes)};
  return result;
}

CaptureFile read_capture(std::string_view text) {
  CaptureFile file;
  CaptureLineReader reader;
  if (text.empty()) {
    file.error = at_line(1, "the file is empty: not a dialwise capture");
    return file;
  }
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    const bool terminated = end != std::string_view::npos;
    const std::string_view line = text.substr(start, (terminated ? end : text.size()) - start);
    start = terminated ? end + 1 : text.size();
    // Must be taken before read_line, which counts the line.
    const bool header = reader.line_number() == 0;
    const CaptureLineReader::Result result = reader.read_line(line);
    if (result.kind == CaptureLineReader::Kind::kError) {
      // A header that is cut off is still an error, because nothing shows then that the text is a
      // capture.
      if (!terminated && !header) {
        file.torn_last_line = true;
      } else {
        file.error = result.error;
      }
      return file;
    }
    if (result.kind == CaptureLineReader::Kind::kEvent) file.events.push_back(result.event);
  }
  return file;
}

}  // namespace dialwise
