// The program-wide shared records: the application record, the font and position
// record, the line-end pair and the development flag. One instance of each; every
// routine reads and writes their fields directly (the program runs on one thread).
#pragma once

#include <cstdint>
#include <string>

#include "base/reading.h"

namespace dialwise {

// Texts are byte strings: the micro prefix is byte 230 and the ohm sign byte 234
// (code page 437). Truth values are -1 for true and 0 for false.
struct APPTYPE {
  std::string PATH;     // directory of the executable, ending in '/'
  std::string IDENT;    // meter identification, begins with the space after "FLUKE,"
  std::string PORT;     // serial port from the command line (COMn capitalised, or a /dev/ path)
  int8_t LOGGING = 0;   // reading log and CSV file are written
  int16_t ROWS = 0;     // 0: graphic mode; else text rows of table mode (4..111)
  std::string TITLE;    // fixed first part of the window title
  std::string VAL1;     // primary display: value text as sent, sign included
  std::string UNIT1;    // primary display: SI prefix and unit
  std::string MODE1;    // primary display: "DC", "AC", "AC+DC" or empty
  std::string VAL2;     // secondary display, as VAL1
  std::string UNIT2;    // secondary display, as UNIT1
  std::string MODE2;    // secondary display, as MODE1
  int16_t ERRCODE = 0;  // code caught by the identification error trap
  int16_t WEBPORT = 0;  // TCP port of the web server, 0 for none
  int16_t WEBHOST = 0;  // handle of the listening socket, 0 when not open
};

// Fonts and positions of the graphic layout; all 0 until the first layout.
// X of a value is the right edge of its text, X of a unit its left edge,
// every Y the top of a text box.
struct FONTTYPE {
  int32_t VAL1FONT = 0;
  int16_t VAL1X = 0;
  int16_t VAL1Y = 0;
  int32_t UNIT1FONT = 0;
  int16_t UNIT1X = 0;
  int16_t UNIT1Y = 0;
  int32_t VAL2FONT = 0;
  int16_t VAL2X = 0;
  int16_t VAL2Y = 0;
  int32_t UNIT2FONT = 0;
  int16_t UNIT2X = 0;
  int16_t UNIT2Y = 0;
};

extern APPTYPE APP;
extern FONTTYPE FNT;
extern std::string CRLF;    // two zero bytes until the main program sets CR LF
extern int8_t DEVELOPMENT;  // the development marker exists below the start directory

// The display's three texts into APP.VAL1/UNIT1/MODE1 (n = 1) or APP.VAL2/UNIT2/MODE2
// (any other n): SETVALUNIT's storing half.
void store_display(int16_t n, const DisplayReading& display);
// Both displays of a reading into APP: the one place the record takes a reading, so
// its six texts are always those of the program's current reading.
void store_reading(const Reading& reading);

constexpr int16_t kTrue = -1;
constexpr int16_t kFalse = 0;

}  // namespace dialwise
