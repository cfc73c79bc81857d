// Cutting an *IDN? reply into its fields: "maker,model,serial,firmware", with the
// Owon's fifth field and the three-field form of meters without a serial number.
#include "meter/scpi_identity.h"

#include <algorithm>
#include <vector>

namespace dialwise::scpi {
namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The reply without its line end: the meter ends it with LF, CR LF or CR.
std::string_view without_line_end(std::string_view reply) {
  while (!reply.empty() && (reply.back() == '\r' || reply.back() == '\n')) reply.remove_suffix(1);
  return reply;
}

bool control_byte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte < 32 && c != '\t') || byte == 127;
}

}  // namespace

std::optional<Identity> parse_identity(std::string_view reply) {
  reply = without_line_end(reply);
  for (const char c : reply) {
    if (control_byte(c)) return std::nullopt;
  }
  std::vector<std::string_view> fields;
  size_t from = 0;
  // At most five cuts: what follows the fifth comma belongs to the fifth field on.
  while (fields.size() < 4) {
    const size_t comma = reply.find(',', from);
    if (comma == std::string_view::npos) break;
    fields.push_back(reply.substr(from, comma - from));
    from = comma + 1;
  }
  fields.push_back(reply.substr(from));
  const int commas_after =
      static_cast<int>(std::count(fields.back().begin(), fields.back().end(), ','));
  if (fields.size() < 3) return std::nullopt;

  Identity out;
  out.field_count = static_cast<int>(fields.size()) + commas_after;
  out.maker = trimmed(fields[0]);
  out.model = trimmed(fields[1]);
  if (fields.size() == 3) {
    out.firmware = trimmed(fields[2]);
  } else {
    out.serial = trimmed(fields[2]);
    out.firmware = trimmed(fields[3]);
    if (fields.size() == 5) out.extra = trimmed(fields[4]);
  }
  if (out.maker.empty() || out.model.empty()) return std::nullopt;
  return out;
}

bool answers_like_fluke45(std::string_view reply) { return reply.substr(0, 7) == "FLUKE, "; }

}  // namespace dialwise::scpi
