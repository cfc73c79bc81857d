// The version text from a version record's fixed part.
#include "base/version_record.h"

#include <cstdint>

namespace dialwise {

namespace {

uint16_t little_endian_16(std::string_view bytes, size_t offset) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[offset]) |
                               static_cast<uint8_t>(bytes[offset + 1]) << 8);
}

}  // namespace

std::optional<std::string> version_from_record(std::string_view record) {
  if (record.size() < 4) return std::nullopt;
  // In a standard record (value length 52, the 16-bit field at offset 2) the file
  // version's four 16-bit fields lie at offsets 48 to 55: minor, major, revision,
  // build. They are found from the value length: minor at -4, major at -2, revision
  // at 0, build at +2. Only each field's low byte is taken, so every part is 0-255.
  const size_t value_length = little_endian_16(record, 2);
  if (value_length < 4 || value_length + 2 >= record.size()) return std::nullopt;
  const auto byte_at = [&](size_t offset) {
    return std::to_string(static_cast<uint8_t>(record[offset]));
  };
  return byte_at(value_length - 2) + "." + byte_at(value_length - 4) + "." +
         byte_at(value_length + 2) + "." + byte_at(value_length);
}

}  // namespace dialwise
