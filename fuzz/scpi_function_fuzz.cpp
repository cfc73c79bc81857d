// The function mapping: any bytes as a reply to CONF? or FUNC?, as the Owon's range
// text and as a temperature unit. No crash; a known function names itself in a reply
// that reads back as the same function; range and resolution are finite numbers;
// the unit texts are the program's own.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "meter/scpi_function.h"

using namespace dialwise::scpi;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  const FunctionReply reply = parse_function_reply(text);
  FUZZ_CHECK(reply.word.size() <= text.size() * 4 + 4);
  FUZZ_CHECK(reply.word.find_first_of(" \t\r\n,") == std::string::npos);
  if (reply.function != Function::kUnknown) {
    const FunctionReply again = parse_function_reply(function_name(reply.function));
    FUZZ_CHECK(again.function == reply.function);
  }
  for (const std::optional<double>& number : {reply.range, reply.resolution}) {
    FUZZ_CHECK(!number || std::isfinite(*number));
  }
  FUZZ_CHECK(!reply.resolution || reply.range);

  const FunctionDisplay& look = function_display(reply.function);
  FUZZ_CHECK(look.lowest_power <= look.highest_power);
  FUZZ_CHECK(look.mode.empty() || look.mode == "DC" || look.mode == "AC" || look.mode == "4W");

  const std::optional<double> range = parse_range_text(text);
  FUZZ_CHECK(!range || std::isfinite(*range));

  const std::string unit = temperature_unit(text);
  const std::string degrees_c = {'\xF8', 'C'};
  const std::string degrees_f = {'\xF8', 'F'};
  FUZZ_CHECK(unit == degrees_c || unit == degrees_f || unit == "K");
  return 0;
}
