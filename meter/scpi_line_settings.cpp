// Reading and writing the line settings text "BAUD/FRAME[/HANDSHAKE]".
#include "meter/scpi_line_settings.h"

#include <cctype>

namespace dialwise::scpi {
namespace {

// Turns the settings text into LineSettings and back. Reading cuts the text at its first two
// slashes and hands baud rate, frame and handshake in turn to a reader of its own, which fills one
// shared result or gives the reason for refusing. The first refusal ends the reading and the
// half-filled result is dropped. Both directions use the same two tables, so a row added there
// serves reading and writing.
struct HandshakeName {
  std::string_view name;
  Handshake handshake;
};

constexpr HandshakeName kHandshakes[] = {
    {"none", Handshake::kNone},
    {"xonxoff", Handshake::kXonXoff},
    {"rtscts", Handshake::kRtsCts},
    {"dtrdsr", Handshake::kDtrDsr},
};

struct ParityLetter {
  char letter;
  Parity parity;
};

// Letters stay lower case: read_frame lowers its input before comparing.
constexpr ParityLetter kParities[] = {
    {'n', Parity::kNone}, {'o', Parity::kOdd}, {'e', Parity::kEven}};

constexpr long kLowestBaud = 50;
constexpr long kHighestBaud = 4000000;

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Returns false so a reader can record its reason and refuse in one statement; a null `error`
// drops the reason.
bool fail(std::string* error, std::string reason) {
  if (error) *error = std::move(reason);
  return false;
}

bool read_baud(std::string_view text, LineSettings& out, std::string* error) {
  // Seven digits bound the sum below at 9999999, which fits a 32-bit long. Leading zeros count
  // towards the length.
  if (text.empty() || text.size() > 7) return fail(error, "a baud rate of 50 to 4000000");
  long baud = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return fail(error, "a baud rate of 50 to 4000000");
    baud = baud * 10 + (c - '0');
  }
  if (baud < kLowestBaud || baud > kHighestBaud) return fail(error, "a baud rate of 50 to 4000000");
  out.baud = static_cast<int>(baud);
  return true;
}

// "8n1": data bits, parity letter, stop bits.
bool read_frame(std::string_view text, LineSettings& out, std::string* error) {
  const std::string frame = lower(text);
  // The length is tested first because the indexing relies on three characters.
  if (frame.size() != 3 || frame[0] < '5' || frame[0] > '8' ||
      (frame[2] != '1' && frame[2] != '2')) {
    return fail(error, "a frame such as 8n1: data bits 5-8, parity n, o or e, stop bits 1 or 2");
  }
  const ParityLetter* parity = nullptr;
  for (const ParityLetter& p : kParities) {
    if (p.letter == frame[1]) parity = &p;
  }
  if (!parity) return fail(error, "a parity of n, o or e");
  out.data_bits = frame[0] - '0';
  out.parity = parity->parity;
  out.stop_bits = frame[2] - '0';
  return true;
}

bool read_handshake(std::string_view text, LineSettings& out, std::string* error) {
  const std::string name = lower(text);
  for (const HandshakeName& h : kHandshakes) {
    if (h.name == name) {
      out.handshake = h.handshake;
      return true;
    }
  }
  return fail(error, "a handshake of none, xonxoff, rtscts or dtrdsr");
}

}  // namespace

std::optional<LineSettings> parse_line_settings(std::string_view text, std::string* error) {
  LineSettings out;
  const size_t first = text.find('/');
  if (first == std::string_view::npos) {
    fail(error, "line settings such as 9600/8n1 or 9600/8n2/dtrdsr");
    return std::nullopt;
  }
  const size_t second = text.find('/', first + 1);
  // For "9600/8n2/dtrdsr" the slashes are at 4 and 8, so the frame is the 3 characters from 5.
  const std::string_view frame = text.substr(
      first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1);
  if (!read_baud(text.substr(0, first), out, error) || !read_frame(frame, out, error)) {
    return std::nullopt;
  }
  // A trailing slash gives an empty handshake and a third slash stays inside its text; neither
  // matches a name, so both are refused.
  if (second != std::string_view::npos && !read_handshake(text.substr(second + 1), out, error)) {
    return std::nullopt;
  }
  return out;
}

std::string line_settings_text(const LineSettings& settings) {
  std::string out = std::to_string(settings.baud) + "/" + std::to_string(settings.data_bits);
  for (const ParityLetter& p : kParities) {
    if (p.parity == settings.parity) out += p.letter;
  }
  out += std::to_string(settings.stop_bits);
  for (const HandshakeName& h : kHandshakes) {
    // "none" is accepted when read but not written, so "9600/8N1/none" comes back as "9600/8n1".
    if (h.handshake == settings.handshake && h.handshake != Handshake::kNone) {
      out += "/" + std::string(h.name);
    }
  }
  return out;
}

}  // namespace dialwise::scpi
