// Code page 437, the program's 8-bit character set: byte 230 is the micro sign and
// byte 234 the capital omega the meter's units use. Maps bytes to Unicode for the
// glyph lookup and the window title.
#pragma once

#include <cstdint>
#include <string>

namespace dialwise {

// The two bytes of the meter's units that are not ASCII.
inline constexpr char kMicroByte = static_cast<char>(230);  // the micro sign
inline constexpr char kOhmByte = static_cast<char>(234);    // the capital omega

// The Unicode code point of a code page 437 byte. Byte 0 maps to a space; bytes 1-31
// and 127 to the code page's graphic characters (smileys, arrows, the house).
char32_t cp437_to_unicode(unsigned char byte);

// A code point of the Basic Multilingual Plane (every one that code page 437 maps to)
// appended to `out` in UTF-8.
void append_utf8(std::string& out, char32_t cp);

// The text converted to UTF-8 (for desktops that show _NET_WM_NAME).
std::string cp437_to_utf8(const std::string& bytes);

}  // namespace dialwise
