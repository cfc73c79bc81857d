// dialwise.exe under Wine, for the end-to-end tests of the Windows program.
#include "tests/support/wine_program.h"

#include <cstdlib>
#include <thread>

namespace dialwise::testing {
namespace {

// Prepares runs of a Windows executable under Wine and drives its window from the Linux side.
// wine_program() makes Wine the executable and passes the translated program path as its first
// argument, before the test's own. The title helpers read the window afresh at each poll, so they
// also work before it exists.
constexpr char kWine[] = "/usr/bin/wine";

std::string quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace

std::string wine_com7_link() {
  // A string must not be built from a null pointer, so an unset variable becomes an empty link.
  const char* link = std::getenv("DIALWISE_WINE_COM7");
  return link != nullptr ? link : "";
}

std::string windows_path(const std::string& path) {
  // The path must be absolute: /tmp/a.exe becomes Z:\tmp\a.exe.
  std::string windows = "Z:" + path;
  for (char& c : windows) {
    if (c == '/') c = '\\';
  }
  return windows;
}

std::vector<std::string> on_com7(std::vector<std::string> sim_options) {
  sim_options.push_back("--link");
  sim_options.push_back(wine_com7_link());
  return sim_options;
}

ProgramOptions wine_program(std::vector<std::string> args, const std::string& executable) {
  ProgramOptions options;
  options.executable = kWine;
  options.args = {windows_path(executable)};
  options.args.insert(options.args.end(), args.begin(), args.end());
  return options;
}

bool type_key(XWindowId window, const std::string& key_name) {
  // --sync waits until the focus has arrived, so the key does not go to the window focused before.
  const std::string command = "xdotool windowfocus --sync " + std::to_string(window) + " key " +
                              quoted(key_name) + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

std::string unicode_title(ProgramRun& run) {
  const XWindowId window = run.wait_for_window(std::chrono::milliseconds(0));
  if (window == 0) return {};
  return run.x().net_wm_name(window).value_or("");
}

bool wait_for_unicode_title(ProgramRun& run, const std::string& utf8_part,
                            std::chrono::milliseconds limit) {
  return wait_until([&] { return unicode_title(run).find(utf8_part) != std::string::npos; },
                    [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }, limit);
}

bool in_wine_test_bed() {
  return std::getenv("WINEPREFIX") != nullptr && !wine_com7_link().empty();
}

}  // namespace dialwise::testing
