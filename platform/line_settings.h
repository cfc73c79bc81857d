// How a serial line is set: speed, character frame, flow control and the two control
// lines the host holds. A meter kind names the settings its meter talks with; the
// port applies them when it opens.
#pragma once

#include <string>

namespace dialwise::platform {

enum class Parity { none, odd, even };

enum class FlowControl {
  none,      // nothing holds the bytes back
  xon_xoff,  // the bytes 17 and 19 stop and start the other side
  rts_cts,   // the hardware lines RTS and CTS
  dtr_dsr,   // the host holds DTR on and sends only while the meter's DSR is on
};

struct LineSettings {
  int baud = 9600;
  int data_bits = 8;  // 5 to 8
  Parity parity = Parity::none;
  int stop_bits = 1;  // 1 or 2
  FlowControl flow = FlowControl::none;
  // The control lines the host holds on while the port is open (some meters draw
  // their interface's power from them, or take data only while DTR is on).
  bool dtr = true;
  bool rts = true;
  bool operator==(const LineSettings&) const = default;
};

// "9600 8N1", "19200 7E2 RTS/CTS": the settings as people write them.
std::string line_settings_text(const LineSettings& line);

}  // namespace dialwise::platform
