// Runs the real dialwise for an end-to-end test: in a working directory of its own,
// with the arguments and environment the test gives, on the X display of the test
// (xvfb-run). Finds its window, reads its title, types keys into it, reads what it
// wrote, and waits for its exit code. The process is always ended when the run goes
// out of scope.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/test_files.h"
#include "tests/support/x11_tools.h"

namespace dialwise::testing {

// A fresh directory under /tmp, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // The names of the files in it (not recursive), sorted.
  std::vector<std::string> files() const;

 private:
  std::string path_;
};

struct ProgramOptions {
  std::vector<std::string> args;           // after the program name
  std::string executable = DIALWISE_EXE;   // a copy under another name works too
  std::string work_dir;                    // empty: a TempDir of the run's own
  std::map<std::string, std::string> env;  // added to (or replacing) the test's environment
  std::vector<std::string> env_removed;    // taken out of the test's environment ("DISPLAY")
  std::string output_file;                 // standard output goes here; empty: output()
  std::vector<std::string> launcher;       // words before the program (run it as another user)
};

class ProgramRun {
 public:
  explicit ProgramRun(ProgramOptions options);
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  pid_t pid() const { return pid_; }
  bool started() const { return pid_ > 0; }
  const std::string& work_dir() const { return work_dir_; }
  X11Session& x() { return x_; }

  // The program's main window once it is viewable; 0 after the time limit.
  XWindowId wait_for_window(std::chrono::milliseconds limit = std::chrono::seconds(10));
  // The window's WM_NAME bytes ("" while there is none).
  std::string title();
  // Waits until the title contains the text; false after the time limit.
  bool wait_for_title(const std::string& part,
                      std::chrono::milliseconds limit = std::chrono::seconds(10));
  // Waits until the window's client size is width x height.
  bool wait_for_size(int width, int height,
                     std::chrono::milliseconds limit = std::chrono::seconds(10));
  // Key names as xdotool's ("Escape", "y").
  void key(const std::string& key_name);
  // A window of the program other than the main one whose title starts with the text
  // (the error box); 0 after the time limit.
  XWindowId wait_for_other_window(const std::string& title_start,
                                  std::chrono::milliseconds limit = std::chrono::seconds(10));
  // What the main window shows, also kept as build/screenshots/NAME.png.
  Capture screenshot(const std::string& name);

  void signal(int number);
  // The exit code once the program has ended by itself; nothing after the time limit.
  std::optional<int> wait_exit(std::chrono::milliseconds limit = std::chrono::seconds(10));
  bool running();
  // What the program wrote to standard error so far.
  std::string error_output() const;
  // What the program wrote to standard output so far (unless output_file was given).
  std::string output() const;

 private:
  // A file beside the working directory (its name and this suffix) that the run owns.
  std::string side_file(const std::string& suffix) const;

  std::optional<TempDir> own_dir_;
  std::string work_dir_;
  pid_t pid_ = -1;
  std::optional<int> status_;
  XWindowId window_ = 0;
  X11Session x_;
};

// Where a log or CSV file of a run is: the one file in the directory with the suffix.
std::string only_file_with_suffix(const std::string& directory, const std::string& suffix);

// Takes every name the reading log may have for each second of the next two minutes
// (the stamped name and its numbered ones, _2 to _100): directories of those names
// stand where the program wants to create the file, and a taken name is never
// emptied, so the program finds no name left and reports error 53.
void take_log_names(const std::string& directory);

}  // namespace dialwise::testing
