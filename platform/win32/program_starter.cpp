// CreateProcessA with the program's name as the whole command line, in double quotes
// as argv[0] is read (no escapes: a name holding a quote is refused), no handle
// inherited, and an environment block of this program's variables with the added
// ones in place of any of the same name.
#include <windows.h>

#include <cstring>
#include <string>

#include "platform/program_starter.h"
#include "platform/win32/platform_services.h"

namespace dialwise::platform::win32 {
namespace {

// Windows compares variable names without regard to case (ASCII names here).
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_name(const std::string& entry, const std::string& name) {
  if (entry.size() <= name.size() || entry[name.size()] != '=') return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (upper(entry[i]) != upper(name[i])) return false;
  }
  return true;
}

std::string environment_block(const EnvironmentAdditions& added) {
  std::string block;
  if (char* strings = GetEnvironmentStringsA()) {
    for (const char* entry = strings; *entry != '\0'; entry += std::strlen(entry) + 1) {
      const std::string text = entry;
      bool replaced = false;
      for (const auto& [name, value] : added) replaced = replaced || same_name(text, name);
      if (!replaced) block += text + '\0';
    }
    FreeEnvironmentStringsA(strings);
  }
  for (const auto& [name, value] : added) block += name + "=" + value + '\0';
  return block + '\0';
}

class Win32ProgramStarter final : public ProgramStarter {
 public:
  std::string start(const std::string& program, const EnvironmentAdditions& added) override {
    if (program.empty()) return "no program named";
    if (program.find('"') != std::string::npos) return "a program name cannot hold a quote";
    std::string command_line = "\"" + program + "\"";
    std::string environment = environment_block(added);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0,
                        environment.data(), nullptr, &startup, &info)) {
      const DWORD error = GetLastError();
      char text[256] = {};
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                     text, sizeof text, nullptr);
      std::string why = text;
      while (!why.empty() && (why.back() == '\n' || why.back() == '\r' || why.back() == ' '))
        why.pop_back();
      return why.empty() ? "error " + std::to_string(error) : why;
    }
    CloseHandle(info.hThread);
    if (process_ != nullptr) CloseHandle(process_);
    process_ = info.hProcess;
    return {};
  }

  bool running() override {
    if (process_ == nullptr) return false;
    if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) return true;
    CloseHandle(process_);
    process_ = nullptr;
    return false;
  }

 private:
  HANDLE process_ = nullptr;
};

}  // namespace

ProgramStarter& win32_program_starter() {
  static Win32ProgramStarter starter;
  return starter;
}

}  // namespace dialwise::platform::win32
