// Running the real program for end-to-end tests.
#include "tests/support/program_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// Starts the program as a child process with its own directory, environment and output files, then
// watches it from outside through X and waitpid. The constructor spawns it; the window methods
// poll for windows carrying its pid and look the main one up again if it has gone. running() reaps
// the child and stores its exit code in status_, and from then on no signal is sent, since the
// system may give that pid to another process. The destructor kills and reaps a child that is
// still there before the files go.
extern char** environ;

namespace dialwise::testing {
namespace {

void pause_a_little() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

std::vector<std::string> environment_with(const std::map<std::string, std::string>& extra,
                                          const std::vector<std::string>& removed) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    const bool taken_out = std::find(removed.begin(), removed.end(), name) != removed.end();
    // Inherited entries that extra also names are dropped, so no name appears twice. The removed
    // list touches inherited entries only: a name in both lists ends up with the value from extra.
    if (extra.count(name) == 0 && !taken_out) env.push_back(text);
  }
  for (const auto& [name, value] : extra) env.push_back(name + "=" + value);
  return env;
}

}  // namespace

TempDir::TempDir() {
  char pattern[] = "/tmp/dialwise-test-XXXXXX";
  const char* made = mkdtemp(pattern);
  // mkdtemp fills in the pattern in place. If it fails, /tmp itself is used, which is why the
  // destructor must spare that path.
  path_ = made != nullptr ? made : "/tmp";
}

TempDir::~TempDir() {
  std::error_code ignored;
  if (path_ != "/tmp") std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempDir::files() const {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(path_, ignored)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string only_file_with_suffix(const std::string& directory, const std::string& suffix) {
  std::string found;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(directory, ignored)) {
    const std::string name = entry.path().filename().string();
    // The size test comes first because the subtraction below would wrap around for a name shorter
    // than the suffix.
    if (name.size() >= suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      if (!found.empty()) return {};  // more than one
      found = entry.path().string();
    }
  }
  return found;
}

void take_log_names(const std::string& directory) {
  const time_t now = std::time(nullptr);
  // Starting two seconds back and ending 120 ahead gives 123 stamps with 100 names each, 12300
  // directories in all. The stamps are in local time and must match the way the program names its
  // log.
  for (time_t t = now - 2; t <= now + 120; ++t) {
    tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local);
    const std::string name = directory + "/dialwise_" + stamp;
    std::filesystem::create_directory(name + ".log");
    for (int n = 2; n <= 100; ++n) {
      // A directory that already exists is no error here, but any other failure throws.
      std::filesystem::create_directory(name + "_" + std::to_string(n) + ".log");
    }
  }
}

ProgramRun::ProgramRun(ProgramOptions options) {
  if (options.work_dir.empty()) {
    own_dir_.emplace();
    work_dir_ = own_dir_->path();
  } else {
    work_dir_ = options.work_dir;
  }
  // A launcher execs the program in its own process, so the pid stays the program's.
  std::vector<std::string> words = options.launcher;
  words.push_back(options.executable);
  words.insert(words.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  // argv and envp point into words and env, so neither vector may change before the spawn below.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = environment_with(options.env, options.env_removed);
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);

  // The captured output lies beside the working directory, not in it, so it does not show up among
  // the files a test finds there.
  const std::string error_file = side_file(".stderr");
  const std::string output_file =
      options.output_file.empty() ? side_file(".stdout") : options.output_file;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output_file.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, error_file.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The actions run in the order they were added. Changing directory last means a relative
  // output_file is resolved from the test's own directory, not from the program's.
  posix_spawn_file_actions_addchdir_np(&actions, work_dir_.c_str());
  if (posix_spawnp(&pid_, words.front().c_str(), &actions, nullptr, argv.data(), envp.data()) !=
      0) {
    pid_ = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
}

ProgramRun::~ProgramRun() {
  // A set status_ means the child was already reaped. Otherwise the wait after SIGKILL makes sure
  // it writes nothing more before its files are removed; own_dir_ goes later still, when the
  // members are destroyed.
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  std::error_code ignored;
  std::filesystem::remove(side_file(".stderr"), ignored);
  std::filesystem::remove(side_file(".stdout"), ignored);
}

std::string ProgramRun::side_file(const std::string& suffix) const {
  // For /tmp/dialwise-test-abc and .stderr this gives
  // /tmp/dialwise-test-abc/../dialwise-test-abc.stderr. The path leads through the working
  // directory, so that must still exist when the file is opened or removed.
  return work_dir_ + "/../" + std::filesystem::path(work_dir_).filename().string() + suffix;
}

std::string ProgramRun::error_output() const { return read_file(side_file(".stderr")); }

std::string ProgramRun::output() const { return read_file(side_file(".stdout")); }

XWindowId ProgramRun::wait_for_window(std::chrono::milliseconds limit) {
  // A window found earlier is kept as long as it exists, even if it is no longer viewable; only
  // after it has gone does a new search start.
  if (window_ != 0 && x_.exists(window_)) return window_;
  window_ = 0;
  wait_until(
      [&] {
        for (XWindowId candidate : x_.find_by_pid(pid_)) {
          const auto name = x_.wm_name(candidate);
          // The main window, not a message box of the program.
          if (x_.place(candidate).viewable && name && name->rfind("Unhandled Error #", 0) != 0) {
            window_ = candidate;
            return true;
          }
        }
        return false;
      },
      pause_a_little, limit);
  return window_;
}

std::string ProgramRun::title() {
  const XWindowId window = wait_for_window(std::chrono::milliseconds(0));
  if (window == 0) return {};
  return x_.wm_name(window).value_or("");
}

bool ProgramRun::wait_for_title(const std::string& part, std::chrono::milliseconds limit) {
  return wait_until([&] { return title().find(part) != std::string::npos; }, pause_a_little, limit);
}

bool ProgramRun::wait_for_size(int width, int height, std::chrono::milliseconds limit) {
  return wait_until(
      [&] {
        // The window is looked up on every round, so one that is replaced during the wait is still
        // measured.
        const XWindowId window = wait_for_window(std::chrono::milliseconds(0));
        if (window == 0) return false;
        const WindowPlace place = x_.place(window);
        return place.width == width && place.height == height;
      },
      pause_a_little, limit);
}

void ProgramRun::key(const std::string& key_name) {
  const XWindowId window = wait_for_window();
  if (window != 0) xdotool_key(window, {key_name});
}

XWindowId ProgramRun::wait_for_other_window(const std::string& title_start,
                                            std::chrono::milliseconds limit) {
  XWindowId found = 0;
  wait_until(
      [&] {
        for (XWindowId candidate : x_.find_by_pid(pid_)) {
          const auto name = x_.wm_name(candidate);
          // Only the start of the title decides, so title_start must be text with which the main
          // window's title does not begin.
          if (x_.place(candidate).viewable && name && name->rfind(title_start, 0) == 0) {
            found = candidate;
            return true;
          }
        }
        return false;
      },
      pause_a_little, limit);
  return found;
}

Capture ProgramRun::screenshot(const std::string& name) {
  Capture picture;
  const XWindowId window = wait_for_window();
  // Without a window the picture stays empty and no file is written; Capture::at then answers with
  // its outside colour.
  if (window == 0) return picture;
  picture = x_.capture(window);
  picture.write_png(screenshot_path(name));
  return picture;
}

void ProgramRun::signal(int number) {
  if (pid_ > 0 && !status_) kill(pid_, number);
}

bool ProgramRun::running() {
  if (pid_ <= 0 || status_) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    // A child can be reaped only once, so its result is kept here for later calls. Death by a
    // signal is reported as a shell does it: SIGKILL, number 9, gives 137.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  return true;
}

std::optional<int> ProgramRun::wait_exit(std::chrono::milliseconds limit) {
  // running() is what fills status_. A program that never started counts as not running, so the
  // wait has nothing to wait for and the result is empty, just as after a timeout; started() tells
  // the two apart.
  wait_until([&] { return !running(); }, pause_a_little, limit);
  return status_;
}

}  // namespace dialwise::testing
