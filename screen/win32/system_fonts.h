// The system's monospace font on Windows: Lucida Console in the Windows font folder,
// then the other monospace fonts every Windows has, system-wide or installed for the
// user alone.
#pragma once

#include <string>

namespace dialwise {

// The first of the monospace font files that exists; empty when none does.
std::string windows_monospace_font_file();

}  // namespace dialwise
