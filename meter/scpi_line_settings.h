// A model's serial line settings written as one short text, as the model table keeps
// them: "9600/8n1", "9600/8n2/dtrdsr", "115200/8n1", "4800/7e1/xonxoff". Reading the
// text is a pure function; the serial port applies the result.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dialwise::scpi {

enum class Parity { kNone, kOdd, kEven };

// How the two ends hold each other back. With kDtrDsr the host keeps its DTR true
// while it can take data and sends only while the meter's DSR is true (the 34401A).
enum class Handshake { kNone, kXonXoff, kRtsCts, kDtrDsr };

struct LineSettings {
  int baud = 9600;
  int data_bits = 8;  // 5 to 8
  Parity parity = Parity::kNone;
  int stop_bits = 1;  // 1 or 2
  Handshake handshake = Handshake::kNone;
  bool operator==(const LineSettings&) const = default;
};

// The text "BAUD/FRAME[/HANDSHAKE]": BAUD a whole number from 50 to 4000000; FRAME
// the data bits (5-8), the parity (n, o or e) and the stop bits (1 or 2), e.g. "8n2";
// HANDSHAKE one of none, xonxoff, rtscts, dtrdsr. Letters in either case. None, with
// the reason in `error` when given, for anything else.
std::optional<LineSettings> parse_line_settings(std::string_view text,
                                                std::string* error = nullptr);

// The settings written back in the same form, lower case, the handshake left out
// when there is none: "9600/8n2/dtrdsr", "115200/8n1".
std::string line_settings_text(const LineSettings& settings);

}  // namespace dialwise::scpi
