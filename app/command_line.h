// The command line: its words (GETCOMMAND) and the options they carry (GETPARAMS).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dialwise {

// n < 0: the number of words after the first; 0..CCOUNT: that word; else empty.
std::string GETCOMMAND(int16_t n);

// The number of words after the first (GETCOMMAND(-1) as a number).
int word_count();

// Fills APP.PORT, APP.LOGGING, APP.ROWS and APP.WEBPORT; -1 when a port was named
// (or --find asks for one to be found, APP.PORT staying empty), else 0 after the
// usage text was shown and a key pressed.
int16_t GETPARAMS();

// The lines of the usage text, as the usage screen shows them.
std::vector<std::string> usage_lines();

// The words of a command line: its first 1000 characters cut at every space, empty
// pieces dropped, at most the first 101 words kept (words beyond are dropped).
std::vector<std::string> split_command_line(std::string_view command_line);

// ASCII a to z become A to Z; every other byte stays as it is.
std::string capitalise(std::string_view word);

}  // namespace dialwise
