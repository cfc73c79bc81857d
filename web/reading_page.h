// The reading page the web server serves: a pure builder over the reading and the
// names and clock readings around it, and BUILDHTML, which gathers those from the
// running program.
#pragma once

#include <string>

#include "base/reading.h"

namespace dialwise {

// What the page shows around the reading; date and time are already in their page form.
struct PageFrame {
  std::string program_name;
  std::string version;
  std::string site_base_address;
  std::string date;  // "05-Mar-2024"
  std::string time;  // "09:07:02"
};

// The whole page as one line: the reading's six texts in the frame.
std::string build_reading_page(const Reading& reading, const PageFrame& frame);

// Text from the meter made safe to place between tags: & < > " ' become entities.
std::string escape_html(const std::string& text);
// A unit text as the page shows it: escaped, then the first ohm byte (234) and the
// first micro byte (230) of code page 437 replaced by their entities.
std::string unit_web_form(const std::string& unit);

// The page for the current reading, the date and the time, as one line. Reads the
// program's current reading, its name and version, and the local clock twice (date
// first, then time).
std::string BUILDHTML();

}  // namespace dialwise
