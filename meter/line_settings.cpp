// Texts of the line settings, from one table per setting.
#include "meter/line_settings.h"

namespace dialwise {
namespace {

// Turns line settings into short texts by searching small constant tables that pair each setting's
// value with its text. The parity search is shared, because the name and the frame letter come
// from the same entry. frame_text joins the data bits with the results of the parity and stop-bit
// searches, and line_settings_text puts the baud rate in front of that.
struct ParityText {
  Parity parity;
  char letter;
  const char* name;
};
constexpr ParityText kParities[] = {
    {Parity::kNone, 'N', "none"}, {Parity::kOdd, 'O', "odd"},     {Parity::kEven, 'E', "even"},
    {Parity::kMark, 'M', "mark"}, {Parity::kSpace, 'S', "space"},
};

struct StopBitsText {
  StopBits stop_bits;
  const char* name;
};
constexpr StopBitsText kStopBits[] = {
    {StopBits::kOne, "1"}, {StopBits::kOneAndHalf, "1.5"}, {StopBits::kTwo, "2"}};

struct FlowText {
  FlowControl flow;
  const char* name;
};
constexpr FlowText kFlows[] = {{FlowControl::kNone, "none"},
                               {FlowControl::kRtsCts, "rtscts"},
                               {FlowControl::kDtrDsr, "dtrdsr"},
                               {FlowControl::kXonXoff, "xonxoff"}};

const ParityText& parity_entry(Parity parity) {
  for (const ParityText& entry : kParities) {
    if (entry.parity == parity) return entry;
  }
  // A value outside the table reads as no parity, so callers get a valid entry without a null
  // check.
  return kParities[0];
}

}  // namespace

const char* parity_name(Parity parity) { return parity_entry(parity).name; }

const char* stop_bits_name(StopBits stop_bits) {
  for (const StopBitsText& entry : kStopBits) {
    if (entry.stop_bits == stop_bits) return entry.name;
  }
  return "?";
}

const char* flow_control_name(FlowControl flow) {
  for (const FlowText& entry : kFlows) {
    if (entry.flow == flow) return entry.name;
  }
  return "?";
}

// The sum starts with a std::string, so the letter is appended as a character: 8 data bits, no
// parity and one stop bit give "8N1".
std::string frame_text(const LineSettings& settings) {
  return std::to_string(settings.data_bits) + parity_entry(settings.parity).letter +
         stop_bits_name(settings.stop_bits);
}

std::string line_settings_text(const LineSettings& settings) {
  return std::to_string(settings.baud) + " " + frame_text(settings);
}

}  // namespace dialwise
