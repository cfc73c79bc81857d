// The table row, the reading log line and the CSV record over any display texts (and
// the log names over any program name and number). The input is cut at the byte 31
// into the six texts of a reading. No crash; the log line is always 56 bytes and its
// line end, a CSV record always reads back as the same seven fields, and a table row
// stays inside the table.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/app_state.h"
#include "base/text_field.h"
#include "fuzz/fuzz_check.h"
#include "logs/log_formats.h"
#include "screen/presentation/table_mode.h"
#include "tests/support/fake_screen.h"
#include "tests/support/fake_services.h"
#include "tests/support/reading.h"

using namespace dialwise;

namespace {

// The fields of one CSV record as a reader of the format takes them apart: commas
// outside double quotes separate, "" inside quotes is one quote.
std::vector<std::string> read_csv_record(const std::string& record) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (size_t i = 0; i < record.size(); ++i) {
    const char c = record[i];
    if (quoted) {
      if (c == '"' && i + 1 < record.size() && record[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

std::vector<std::string> six_texts(const std::string& input) {
  std::vector<std::string> texts(6);
  size_t index = 0;
  for (const char c : input) {
    if (c == '\x1f' && index < texts.size() - 1) {
      ++index;
    } else {
      texts[index] += c;
    }
  }
  return texts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> t = six_texts(input);
  const std::string &val1 = t[0], &unit1 = t[1], &mode1 = t[2];
  const std::string &val2 = t[3], &unit2 = t[4], &mode2 = t[5];

  FUZZ_CHECK(table_value_part(val1, unit1, mode1) == field(val1, 7) + " " + unit1 + " " + mode1);

  const std::string start = log_line_start("12-13-2025", "15:45:02");
  const std::string values = log_line_values(val1, unit1, val2, unit2);
  FUZZ_CHECK(start.size() == 21 && values.size() == 37);
  FUZZ_CHECK(values.compare(35, 2, "\r\n") == 0);

  const int32_t number = static_cast<int32_t>(size * 2654435761u);
  const std::string record = csv_record(number, "12-13-2025", "15:45:02", val1, unit1, val2, unit2);
  FUZZ_CHECK(record.size() >= 2 && record.compare(record.size() - 2, 2, "\r\n") == 0);
  const std::vector<std::string> fields = read_csv_record(record.substr(0, record.size() - 2));
  FUZZ_CHECK(fields.size() == 7);
  FUZZ_CHECK(fields[0] == (number < 0 ? "" : " ") + std::to_string(number) + " ");
  FUZZ_CHECK(fields[1] == "12-13-2025" && fields[2] == "15:45:02");
  FUZZ_CHECK(fields[3] == val1 && fields[4] == unit1 && fields[5] == val2 && fields[6] == unit2);

  const int name_number = static_cast<int>(size % 200) - 50;
  const std::string name = log_file_name(val1, "20251213_154502", ".log", name_number);
  FUZZ_CHECK(name.rfind(val1 + "_20251213_154502", 0) == 0);
  FUZZ_CHECK(name.size() >= 4 && name.compare(name.size() - 4, 4, ".log") == 0);

  // The rows on a text grid of the table's width, with the reading's texts.
  testing::FakeServices fake;
  testing::ScopedFakeScreen screen;
  APP.ROWS = static_cast<int16_t>(4 + size % 108);
  screen.screen.text_grid(57, APP.ROWS);
  const Reading reading = testing::reading_of(val1, unit1, mode1, val2, unit2, mode2);
  for (int row = 0; row < 3; ++row) {
    table_row(reading);
    FUZZ_CHECK(table_row_position() >= 2 && table_row_position() <= APP.ROWS);
  }
  return 0;
}
