// The system's version-information facility: version.dll, loaded when the program
// starts (not linked), so that a system without it can be told so in a message box
// instead of refusing to start. Reads the version record of a file with
// GetFileVersionInfoA and checks it with VerQueryValueA.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace dialwise::platform::win32 {

// Loads the library and finds its functions; false when either fails. The program
// loads "version.dll"; tests name one that is not there.
bool load_version_library(const char* library_name);
bool version_library_loaded();

// The version record of the file, at most its first max_bytes (the record's own
// length when it is shorter); nothing when the library is not loaded, the file has
// no record, or the record has no fixed part.
std::optional<std::string> read_version_record(const std::string& path, size_t max_bytes);

}  // namespace dialwise::platform::win32
