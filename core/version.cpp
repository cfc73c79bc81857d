// GETVERSION: the program's version, read from the version record in its own
// executable file; the built-in version stands when the record cannot be read.
#include "core/version.h"

#include <cstdint>

#include "core/identity.h"
#include "platform/elf_section.h"
#include "platform/process.h"

#ifndef DIALWISE_VERSION_TEXT
#error "DIALWISE_VERSION_TEXT comes from the project version (cmake/version_record.cmake)"
#endif

namespace dialwise {

const char kVersionRecordSection[] = DIALWISE_VERSION_SECTION;

namespace {

constexpr size_t kRecordBufferBytes = 1024;  // the record is read into this much room
constexpr size_t kPathBufferBytes = 256;     // a longer executable path leaves the record unread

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

std::string GETVERSION() {
  std::string version = DIALWISE_VERSION_TEXT;
  const std::string path = platform::process().executable_path();
  if (path.empty() || path.size() >= kPathBufferBytes) return version;
  const std::optional<std::string> record =
      platform::read_elf_section(path, kVersionRecordSection, kRecordBufferBytes);
  if (!record) return version;
  if (std::optional<std::string> from_record = version_from_record(*record)) {
    version = *from_record;
  }
  return version;
}

}  // namespace dialwise
