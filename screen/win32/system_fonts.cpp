// Looking for the monospace font files where Windows keeps fonts: SYSTEMROOT's Fonts
// folder (the Windows directory when the variable is not set), then the user's own.
#include "screen/win32/system_fonts.h"

#include <windows.h>

#include <vector>

namespace dialwise {
namespace {

// Lucida Console first, as the layout asks for it; Consolas and Courier New are on
// every Windows since Vista.
constexpr const char* kMonospaceFiles[] = {"lucon.ttf", "consola.ttf", "cour.ttf"};

std::string variable(const char* name) {
  char value[MAX_PATH];
  const DWORD length = GetEnvironmentVariableA(name, value, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::string(value, length) : std::string();
}

std::vector<std::string> font_folders() {
  std::string windows = variable("SYSTEMROOT");
  if (windows.empty()) {
    char directory[MAX_PATH];
    const UINT length = GetWindowsDirectoryA(directory, MAX_PATH);
    if (length > 0 && length < MAX_PATH) windows.assign(directory, length);
  }
  std::vector<std::string> folders;
  if (!windows.empty()) folders.push_back(windows + "\\Fonts\\");
  const std::string local = variable("LOCALAPPDATA");
  if (!local.empty()) folders.push_back(local + "\\Microsoft\\Windows\\Fonts\\");
  return folders;
}

bool is_file(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

std::string windows_monospace_font_file() {
  const std::vector<std::string> folders = font_folders();
  for (const char* file : kMonospaceFiles) {
    for (const std::string& folder : folders) {
      if (is_file(folder + file)) return folder + file;
    }
  }
  return {};
}

}  // namespace dialwise
