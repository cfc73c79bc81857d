// The error texts.
#include "base/errors.h"

namespace dialwise {
namespace {

// Finds an error number's text by searching a small table row by row.
struct ErrorTextEntry {
  int number;
  const char* text;
};

// A new ErrorNumber needs a row here too, or it reads as "Unprintable error".
constexpr ErrorTextEntry kErrorTexts[] = {
    {kIllegalFunctionCall, "Illegal function call"},
    {kBadFileNameOrNumber, "Bad file name or number"},
    {kFileNotFound, "File not found"},
    {kDeviceUnavailable, "Device unavailable"},
    {kPermissionDenied, "Permission denied"},
    {kPathFileAccessError, "Path/File access error"},
    {kPathNotFound, "Path not found"},
    {kInvalidHandle, "Invalid handle"},
};

}  // namespace

const char* error_text(int number) {
  for (const auto& entry : kErrorTexts) {
    // The text is a string literal, so the pointer stays valid and is not freed.
    if (entry.number == number) return entry.text;
  }
  return "Unprintable error";
}

}  // namespace dialwise
