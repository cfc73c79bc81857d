// Runs dialwise.exe under Wine for an end-to-end test, in the Wine prefix that
// scripts/test-windows made (WINEPREFIX and the rest come from the environment) and
// on the test's X display: the program is started with `wine`, its window is found by
// its process, keys are typed through the X server's test extension into the focused
// window (Wine takes no key events sent to a window), and the meter simulator stands
// behind COM7, which Wine opens through a link the test points at its terminal.
#pragma once

#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace dialwise::testing {

// The link COM7 opens (DIALWISE_WINE_COM7); empty outside scripts/test-windows.
std::string wine_com7_link();

// A path of this machine as Windows programs under Wine see it: drive Z: is the root.
std::string windows_path(const std::string& path);

// The simulator's options with the link that puts it behind COM7.
std::vector<std::string> on_com7(std::vector<std::string> sim_options);

// The run of `wine EXE ARGS...`, dialwise.exe unless the test names a copy.
ProgramOptions wine_program(std::vector<std::string> args,
                            const std::string& executable = DIALWISE_WIN_EXE);

// Types a key (xdotool's names: "Escape", "y") as a user does: the window gets the
// input focus, then the key goes through the X server's test extension.
bool type_key(XWindowId window, const std::string& key_name);

// The window's title as Windows set it (Wine puts it in _NET_WM_NAME as UTF-8).
std::string unicode_title(ProgramRun& run);
bool wait_for_unicode_title(ProgramRun& run, const std::string& utf8_part,
                            std::chrono::milliseconds limit = std::chrono::seconds(20));

// Whether the test runs in the Wine test bed of scripts/test-windows (a prefix with
// COM7); a test run elsewhere is skipped.
bool in_wine_test_bed();

}  // namespace dialwise::testing
