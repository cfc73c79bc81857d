// The reading page the web server serves.
#pragma once

#include <string>

namespace dialwise {

// The page for the current reading, the date and the time, as one line.
std::string BUILDHTML();

}  // namespace dialwise
