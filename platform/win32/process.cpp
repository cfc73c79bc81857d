// The real process on Windows: GetCommandLineA, GetModuleFileNameA, the directory
// that was current at start, SetCurrentDirectoryA, GetFileAttributesA,
// GetEnvironmentVariableA, the version record through version.dll, and whether the
// program has somewhere to write its standard output.
#include "platform/win32/platform_services.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "base/errors.h"
#include "platform/win32/version_reader.h"

namespace dialwise::platform::win32 {
namespace {

// The executable's path is read into this much room, so at most 511 characters.
constexpr DWORD kPathBuffer = 512;

// Ctrl+C and Ctrl+Break in the console the program was started from, that console
// being closed, and the user logging off or the system shutting down are only
// recorded here: the main loop sees the record within its pass and ends through its
// normal end. Windows calls the handler on a thread of its own.
std::atomic<bool> g_end_requested{false};
DWORD g_main_thread = 0;

BOOL WINAPI record_console_end(DWORD event) {
  g_end_requested = true;
  // Wakes the main thread from a wait for window messages.
  if (g_main_thread != 0) PostThreadMessageA(g_main_thread, WM_NULL, 0, 0);
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    // Windows ends the process as soon as this returns: the time until then is the
    // main loop's to close the port and the logs (its end ends this thread too).
    Sleep(4000);
  }
  return TRUE;
}

class WindowsProcess final : public Process {
 public:
  // The text Windows hands the program: its path first (as the caller spelled it,
  // possibly in quotes), then the arguments as typed.
  std::string command_line() override {
    const char* text = GetCommandLineA();
    return text != nullptr ? text : "";
  }

  std::string executable_path() override {
    char buffer[kPathBuffer];
    const DWORD length = GetModuleFileNameA(nullptr, buffer, kPathBuffer);
    // 0 is a failure; a full buffer holds a cut path, which is still its first 511.
    if (length == 0) return {};
    return std::string(buffer, std::min<DWORD>(length, kPathBuffer - 1));
  }

  char directory_separator() override { return '\\'; }

  std::string start_directory() override { return start_directory_; }

  int change_directory(const std::string& path) override {
    if (SetCurrentDirectoryA(path.c_str())) return 0;
    return kPathNotFound;  // the directory is gone (or never was)
  }

  bool is_regular_file(const std::string& path) override {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
  }

  // The environment as it is now (names in any case: SystemRoot and SYSTEMROOT are one).
  std::optional<std::string> environment(const std::string& name) override {
    std::vector<char> value(256);
    for (;;) {
      SetLastError(ERROR_SUCCESS);
      const DWORD length =
          GetEnvironmentVariableA(name.c_str(), value.data(), static_cast<DWORD>(value.size()));
      if (length == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::string();  // set, and empty
      }
      if (length < value.size()) return std::string(value.data(), length);
      value.resize(length);  // the size needed, its terminator included
    }
  }

  bool version_facility_loaded() override { return version_library_loaded(); }

  bool end_requested() override { return g_end_requested; }

  std::optional<std::string> version_record(const std::string& path, size_t max_bytes) override {
    return read_version_record(path, max_bytes);
  }

  void record_start_directory() {
    const DWORD needed = GetCurrentDirectoryA(0, nullptr);
    std::vector<char> buffer(needed > 0 ? needed : 1);
    const DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(buffer.size()), buffer.data());
    start_directory_ = length > 0 && length < buffer.size() ? std::string(buffer.data(), length)
                                                            : std::string(".");
  }

 private:
  std::string start_directory_ = ".";
};

WindowsProcess g_process;

}  // namespace

Process& win32_process() { return g_process; }

void record_arguments(int, char**) { g_process.record_start_directory(); }

void install_end_handler() {
  g_main_thread = GetCurrentThreadId();
  SetConsoleCtrlHandler(record_console_end, TRUE);
}

ConsoleEndHandler console_end_handler() { return record_console_end; }

bool standard_output_connected() {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  return output != nullptr && output != INVALID_HANDLE_VALUE &&
         GetFileType(output) != FILE_TYPE_UNKNOWN;
}

}  // namespace dialwise::platform::win32
