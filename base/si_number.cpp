// The digits go to std::from_chars, which reads the same under every locale; the
// prefix is a power of ten applied afterwards.
#include "base/si_number.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace dialwise {
namespace {

struct Prefix {
  std::string_view text;
  double factor;
};
constexpr Prefix kPrefixes[] = {
    {"p", 1e-12}, {"n", 1e-9}, {"u", 1e-6}, {"\xC2\xB5", 1e-6}, {"\xE6", 1e-6},
    {"m", 1e-3},  {"k", 1e3},  {"M", 1e6},  {"G", 1e9},
};

bool digit(char c) { return c >= '0' && c <= '9'; }

// The length of the number at the start of `text` in the form described in the
// header; 0 when there is none.
size_t number_length(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && digit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && digit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    const size_t exponent_start = j;
    while (j < text.size() && digit(text[j])) ++j;
    if (j == exponent_start) return 0;  // "1e" or "1e+" is no number
    i = j;
  }
  return i;
}

}  // namespace

std::optional<double> read_si_number(std::string_view text) {
  const size_t length = number_length(text);
  if (length == 0) return std::nullopt;
  // from_chars takes no leading plus sign.
  std::string_view digits = text.substr(0, length);
  if (digits[0] == '+') digits.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  const std::string_view rest = text.substr(length);
  if (!rest.empty()) {
    const Prefix* found = nullptr;
    for (const Prefix& prefix : kPrefixes) {
      if (prefix.text == rest) found = &prefix;
    }
    if (found == nullptr) return std::nullopt;
    value *= found->factor;
  }
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace dialwise
