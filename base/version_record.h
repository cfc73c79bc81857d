// The version text taken from a version record: a pure function over the record's
// bytes, kept apart from GETVERSION (identity/identity.h), which finds the record
// in the executable file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dialwise {

// "major.minor.build.revision" from the record's fixed part, each number the low byte
// of its 16-bit field; nothing when the record is too short to hold those fields.
std::optional<std::string> version_from_record(std::string_view record);

}  // namespace dialwise
