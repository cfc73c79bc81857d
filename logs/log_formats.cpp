// Formats of the reading log line, the CSV record and the log names.
#include "logs/log_formats.h"

#include "base/text_field.h"

namespace dialwise {
namespace {

constexpr char kLineEnd[] = "\r\n";

}  // namespace

std::string log_line_start(const std::string& date, const std::string& time) {
  return date + " " + time + "  ";
}

std::string log_line_values(const std::string& val1, const std::string& unit1,
                            const std::string& val2, const std::string& unit2) {
  return field(val1, 7) + " " + field(unit1, 8) + "   " + field(val2, 7) + " " + field(unit2, 8) +
         kLineEnd;
}

std::string csv_header() { return std::string("Rec,Date,Time,Val1,Unit1,Val2,Unit2") + kLineEnd; }

std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string csv_record(int32_t number, const std::string& date, const std::string& time,
                       const std::string& val1, const std::string& unit1, const std::string& val2,
                       const std::string& unit2) {
  // A number prints with its sign, and a positive one with a space in the sign's place.
  const std::string digits = std::to_string(number);
  const std::string signed_number = number < 0 ? digits : " " + digits;
  return signed_number + " ," + date + "," + time + "," + csv_field(val1) + "," + csv_field(unit1) +
         "," + csv_field(val2) + "," + csv_field(unit2) + kLineEnd;
}

std::string log_file_name(const std::string& program, const std::string& stamp,
                          const std::string& extension, int number) {
  // Appended in reading order into one string: no temporary is put in front of another.
  std::string name = program;
  name += '_';
  name += stamp;
  if (number >= 2) {
    name += '_';
    name += std::to_string(number);
  }
  name += extension;
  return name;
}

}  // namespace dialwise
