// The decoding, the reply split and SETVALUNIT over any line the meter might send: no
// crash, and the stored texts are what the pure decoding gives, the value a prefix of its field (or
// OL for an overload) and the mode one of the meter's four.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "base/app_state.h"
#include "base/program_state.h"
#include "fuzz/fuzz_check.h"
#include "meter/decoding.h"

using namespace dialwise;

namespace {

bool known_mode(const std::string& mode) {
  return mode.empty() || mode == "DC" || mode == "AC" || mode == "AC+DC";
}

void check_display(std::string_view field, const DisplayReading& texts) {
  // An overload shows OL with its sign; every other value is the start of its field.
  if (is_overload(field)) {
    FUZZ_CHECK(texts.text == "+OL" || texts.text == "-OL");
    FUZZ_CHECK(texts.text[0] == field[0]);
    FUZZ_CHECK(texts.overload && !texts.value);
  } else {
    FUZZ_CHECK(field.substr(0, texts.text.size()) == texts.text);
  }
  FUZZ_CHECK(texts.unit == texts.prefix + texts.base_unit);
  FUZZ_CHECK(texts.present == !field.empty());
  FUZZ_CHECK(known_mode(texts.mode));
  FUZZ_CHECK(texts.unit.size() <= field.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  reset_program_state();
  const bool reading = split_reply(line);
  FUZZ_CHECK(reading == reading_line_valid(line));
  const std::optional<Reading> decoded = decode_reading_line(line);
  FUZZ_CHECK(decoded.has_value() == reading);
  if (!reading) {
    FUZZ_CHECK(APP.VAL1.empty() && APP.UNIT1.empty() && APP.MODE1.empty());
    FUZZ_CHECK(APP.VAL2.empty() && APP.UNIT2.empty() && APP.MODE2.empty());
  } else {
    const ReadingFields fields = split_fields(line);
    const Reading& texts = *decoded;
    FUZZ_CHECK(texts.line == line);
    FUZZ_CHECK(texts.primary == decode_field(fields.primary));
    FUZZ_CHECK(texts.secondary == decode_field(fields.secondary));
    check_display(fields.primary, texts.primary);
    check_display(fields.secondary, texts.secondary);
    FUZZ_CHECK(APP.VAL1 == texts.primary.text && APP.UNIT1 == texts.primary.unit &&
               APP.MODE1 == texts.primary.mode);
    FUZZ_CHECK(APP.VAL2 == texts.secondary.text && APP.UNIT2 == texts.secondary.unit &&
               APP.MODE2 == texts.secondary.mode);
  }
  // Any display number other than 1 is the secondary display.
  for (const int16_t n : {int16_t{0}, int16_t{1}, int16_t{2}, int16_t{-1}}) {
    SETVALUNIT(n, line);
    const DisplayReading texts = decode_field(line);
    const bool primary = n == 1;
    FUZZ_CHECK((primary ? APP.VAL1 : APP.VAL2) == texts.text);
    FUZZ_CHECK((primary ? APP.UNIT1 : APP.UNIT2) == texts.unit);
    FUZZ_CHECK((primary ? APP.MODE1 : APP.MODE2) == texts.mode);
  }
  return 0;
}
