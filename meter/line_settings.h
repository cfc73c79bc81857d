// The settings of a serial line as a value: speed, character frame, flow control and
// the two output lines. A port that the program opens itself applies them; a network
// port with the COM port option asks its server to apply them. Also their short text
// ("9600 8N1"), which the messages and the port's query string use.
#pragma once

#include <cstdint>
#include <string>

namespace dialwise {

enum class Parity : uint8_t { kNone, kOdd, kEven, kMark, kSpace };
enum class StopBits : uint8_t { kOne, kOneAndHalf, kTwo };
enum class FlowControl : uint8_t { kNone, kRtsCts, kDtrDsr, kXonXoff };
// DTR and RTS: set on, set off, or left as the port has them.
enum class LineLevel : uint8_t { kUnchanged, kOn, kOff };

struct LineSettings {
  uint32_t baud = 9600;
  uint8_t data_bits = 8;  // 5 to 8
  Parity parity = Parity::kNone;
  StopBits stop_bits = StopBits::kOne;
  FlowControl flow = FlowControl::kNone;
  // Most serial programs raise both on open, and an opto-isolated meter cable may
  // draw its power from them.
  LineLevel dtr = LineLevel::kOn;
  LineLevel rts = LineLevel::kOn;
  bool operator==(const LineSettings&) const = default;
};

// The frame as people write it: data bits, parity letter, stop bits ("8N1", "7E2",
// "8N1.5").
std::string frame_text(const LineSettings& settings);
// Speed and frame: "9600 8N1".
std::string line_settings_text(const LineSettings& settings);
// The names used in texts and in the port's query string.
const char* parity_name(Parity parity);           // "none", "odd", "even", "mark", "space"
const char* stop_bits_name(StopBits stop_bits);   // "1", "1.5", "2"
const char* flow_control_name(FlowControl flow);  // "none", "rtscts", "dtrdsr", "xonxoff"

}  // namespace dialwise
