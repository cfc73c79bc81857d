// --capture FILE: every byte on the meter's link, both ways, with its time since the
// capture began, written in the capture format as it happens (each read or write one
// line handed to the system at once, so a crash loses at most the line being
// written). The file is created new: one that exists is never emptied.
#pragma once

#include <string>
#include <string_view>

#include "meter/capture_format.h"

namespace dialwise {

// Creates the file and writes the header; times count from now. 0, or the error
// number of the failed create (kPathFileAccessError for a name that exists).
int start_link_capture(const std::string& path);
// Records one read from the meter or one write to it (nothing while no capture runs,
// nothing for no bytes). A failed write ends the capture, said once on standard error.
void capture_link_bytes(CaptureDirection direction, std::string_view bytes);
// Closes the file.
void stop_link_capture();
bool link_capture_active();

}  // namespace dialwise
