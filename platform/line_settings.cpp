// The settings as text, for messages and tests.
#include "platform/line_settings.h"

namespace dialwise::platform {

// Joins speed, data bits, parity letter and stop bits, then appends the flow control's name, or
// nothing for none. The enum's value indexes kParity, so its order must match Parity's: even is 2,
// giving 'E'.
std::string line_settings_text(const LineSettings& line) {
  static constexpr char kParity[] = {'N', 'O', 'E'};
  std::string text = std::to_string(line.baud) + " " + std::to_string(line.data_bits) +
                     kParity[static_cast<int>(line.parity)] + std::to_string(line.stop_bits);
  if (line.flow == FlowControl::xon_xoff) text += " XON/XOFF";
  if (line.flow == FlowControl::rts_cts) text += " RTS/CTS";
  if (line.flow == FlowControl::dtr_dsr) text += " DTR/DSR";
  return text;
}

}  // namespace dialwise::platform
