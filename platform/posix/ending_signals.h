// The signals that ask the program to end (Ctrl+C's SIGINT, SIGTERM, SIGHUP): their
// handlers only record that one came. The rest of the POSIX layer asks here so that
// a wait the signal interrupted is not resumed.
#pragma once

namespace dialwise::platform::posix {

// True once an ending signal has arrived (it stays true).
bool ending_signal_received();

// A descriptor that becomes readable when an ending signal arrives (and stays so), for
// the main loop's poll(); -1 before install_end_handler.
int ending_signal_descriptor();

}  // namespace dialwise::platform::posix
