// A number with an optional SI prefix, as a user types a limit or a scale on the
// command line: "4.2", "-3m", "12k", "1.5e-3", "470u". Pure: no locale, no OS.
#pragma once

#include <optional>
#include <string_view>

namespace dialwise {

// The whole text as a number: an optional sign, digits with an optional decimal
// point, an optional exponent (e or E, sign, digits), then at most one prefix: p n u
// m k M G, or the micro sign (UTF-8 "µ" or the code page 437 byte 230). Nothing when
// any part is missing or anything follows, or the value is not finite.
std::optional<double> read_si_number(std::string_view text);

}  // namespace dialwise
