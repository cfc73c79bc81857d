// The kinds of meter this program knows, and what every kind shares: recognising its
// identification reply and taking the identification text from it.
#include "meter/meter_kind.h"

#include "meter/decoding.h"

namespace dialwise {
namespace {

constexpr std::string_view kFluke45Setup[] = {"FORMAT 2"};

const MeterKind kFluke45{
    .name = "Fluke",
    .identify_query = "*IDN?",
    // Exactly these seven bytes; the identification starts at the space after the
    // comma, so it reads " 45, 1234567, 1.0 D1.0" behind the port in the title.
    .reply_prefix = "FLUKE, ",
    .ident_start = 6,
    .setup_commands = kFluke45Setup,
    .delivery = Delivery::streams,
    .poll_command = {},
    .poll_interval_ms = 0,
    // The meter's remote interface: 9600 baud, 8 data bits, no parity, 1 stop bit, no
    // handshake; the host holds DTR and RTS on.
    .line = {9600, 8, platform::Parity::none, 1, platform::FlowControl::none, true, true},
    .decode = decode_reading_line,
};

}  // namespace

bool is_identification(const MeterKind& kind, std::string_view reply) {
  return reply.starts_with(kind.reply_prefix);
}

std::string identification_text(const MeterKind& kind, std::string_view reply) {
  std::string ident;
  for (size_t i = kind.ident_start; i < reply.size(); ++i) {
    if (static_cast<unsigned char>(reply[i]) < 32) break;
    ident.push_back(reply[i]);
  }
  return ident;
}

const MeterKind& fluke45_kind() { return kFluke45; }

const MeterKind& program_meter_kind() { return kFluke45; }

}  // namespace dialwise
