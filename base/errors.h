// The error numbers the program raises and their texts, and the signal that ends the
// program at once. How an error reaches the user is the default error report
// (identity/error_report.h).
#pragma once

namespace dialwise {

enum ErrorNumber : int {
  kIllegalFunctionCall = 5,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
  kInvalidHandle = 258,
};

// The text of an error number ("Permission denied"); "Unprintable error" for others.
const char* error_text(int number);

// Thrown to end the program at once (the user declined to continue, or closed the
// window). The main program catches it, closes everything and exits with code 0.
// Never swallow it: code below the main program catches no exception it does not own.
struct ProgramEnd {};

}  // namespace dialwise
