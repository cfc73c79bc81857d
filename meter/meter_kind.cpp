// The kinds of meter this program knows, and what every kind shares: recognising its
// identification reply and taking the identification text from it.
#include "meter/meter_kind.h"

#include "base/program_state.h"
#include "meter/decoding.h"
#include "meter/scpi_identity.h"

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

bool scpi_answer(std::string_view reply) {
  return !scpi::answers_like_fluke45(reply) && scpi::parse_identity(reply).has_value();
}

const MeterKind kScpi{
    .name = "SCPI meter",
    .identify_query = "*IDN?",
    .reply_prefix = {},
    .ident_start = 0,
    .setup_commands = {},
    .delivery = Delivery::polled,
    .poll_command = {},
    .poll_interval_ms = 0,
    .line = {9600, 8, platform::Parity::none, 1, platform::FlowControl::none, true, true},
    .decode = nullptr,
    .accepts = scpi_answer,
    .ident_lead = " ",
    .line_end = LineEnd::cr_or_lf,
    .scpi_dialogue = true,
};

const MeterKind* g_program_kind = &kFluke45;
platform::LineSettings g_program_line = kFluke45.line;
const StateReset g_reset([] {
  g_program_kind = &kFluke45;
  g_program_line = kFluke45.line;
});

}  // namespace

bool is_identification(const MeterKind& kind, std::string_view reply) {
  if (kind.accepts != nullptr) return kind.accepts(reply);
  return reply.starts_with(kind.reply_prefix);
}

std::string identification_text(const MeterKind& kind, std::string_view reply) {
  std::string ident(kind.ident_lead);
  for (size_t i = kind.ident_start; i < reply.size(); ++i) {
    if (static_cast<unsigned char>(reply[i]) < 32) break;
    ident.push_back(reply[i]);
  }
  return ident;
}

const MeterKind& fluke45_kind() { return kFluke45; }

const MeterKind& scpi_kind() { return kScpi; }

const MeterKind& program_meter_kind() { return *g_program_kind; }

void set_program_meter_kind(const MeterKind& kind) { g_program_kind = &kind; }

const platform::LineSettings& program_meter_line() { return g_program_line; }

void set_program_meter_line(const platform::LineSettings& line) { g_program_line = line; }

}  // namespace dialwise
