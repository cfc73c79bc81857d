// Finding the system's fonts through fontconfig.
#pragma once

#include <string>

namespace dialwise {

// The file of the best match for a fontconfig pattern such as "monospace";
// empty when fontconfig finds nothing.
std::string fontconfig_match_file(const std::string& pattern);

}  // namespace dialwise
