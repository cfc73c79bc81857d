// The program's capture: one file, the start of its clock, and each event formatted
// and written at once through the platform's files.
#include "meter/link_capture.h"

#include <cstdio>

#include "base/errors.h"
#include "base/program_state.h"
#include "identity/identity.h"
#include "platform/services.h"

namespace dialwise {
namespace {

struct Capture {
  int handle = 0;
  int64_t start_us = 0;
  std::string path;
};
Capture g_capture;
const StateReset g_reset([] { stop_link_capture(); });

}  // namespace

int start_link_capture(const std::string& path) {
  stop_link_capture();
  int handle = 0;
  const int error = platform::files().create(path, handle);
  if (error == platform::kNameTaken) return kPathFileAccessError;
  if (error != 0) return error;
  g_capture = {handle, platform::clock().monotonic_us(), path};
  // The start on the system's monotonic clock lets a capture be laid beside other
  // records of the same run (a measuring script's own times).
  const std::string start =
      "# started at " + format_capture_time(g_capture.start_us) + " ms on the monotonic clock\n";
  size_t written = 0;
  const int write_error = platform::files().write(handle, capture_header_line() + start, written);
  if (write_error != 0) {
    stop_link_capture();
    return write_error;
  }
  return 0;
}

void capture_link_bytes(CaptureDirection direction, std::string_view bytes) {
  if (g_capture.handle == 0 || bytes.empty()) return;
  const CaptureEvent event{platform::clock().monotonic_us() - g_capture.start_us, direction,
                           std::string(bytes)};
  size_t written = 0;
  const int error = platform::files().write(g_capture.handle, format_capture_event(event), written);
  if (error != 0) {
    std::fprintf(stderr, "%s: the capture %s stops: %s\n", APPNAME().c_str(),
                 g_capture.path.c_str(), error_text(error));
    stop_link_capture();
  }
}

void stop_link_capture() {
  if (g_capture.handle != 0) platform::files().close(g_capture.handle);
  g_capture = {};
}

bool link_capture_active() { return g_capture.handle != 0; }

}  // namespace dialwise
