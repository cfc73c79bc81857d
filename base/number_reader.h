// Reading the number at the start of a text (decimal with an optional exponent, or
// hexadecimal, octal or binary after "&H", "&O", "&B"), and turning it into the 16-bit
// option number of the command line. Pure functions: no locale, no OS; the same text
// gives the same number everywhere.
#pragma once

#include <cstdint>
#include <string_view>

namespace dialwise {

// The number at the start of `text`: an optional sign, digits, an optional decimal
// point with digits, an optional exponent (E, D or F, either case, then an optional
// sign and digits); or "&H", "&O", "&B" (either case) followed by digits of base 16,
// 8 or 2. Reading stops at the first character that cannot continue the number; a
// text that starts with none of these reads as 0. Spaces are not skipped.
double read_number(std::string_view text);

// `value` in single precision, rounded to the nearest integer with halves going to
// the even neighbour, 0 when that lies outside the 32-bit signed range, and then the
// low 16 bits as a signed number (40000 gives -25536).
int16_t to_option_integer(double value);

// The number of an option word such as "-PORT8080": the first value above 0 read at
// any position from the word's third character on, or 0 when there is none.
int16_t find_option_number(std::string_view word);

}  // namespace dialwise
