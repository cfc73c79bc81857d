// The program's identity: its base name (from its own executable file) and the
// version text read from the version record that the executable carries.
#pragma once

#include <string>

namespace dialwise {

// The executable's base name; the first call also sets APP.PATH. Cached in APPNAM.
std::string APPNAME();

// "25.10.22.5": four decimal numbers from the version record's fixed part.
std::string GETVERSION();

}  // namespace dialwise
