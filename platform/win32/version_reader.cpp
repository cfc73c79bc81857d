// version.dll at run time: LoadLibraryA and GetProcAddress, then GetFileVersionInfoA
// for the record and VerQueryValueA for its fixed part.
#include "platform/win32/version_reader.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace dialwise::platform::win32 {
namespace {

using GetFileVersionInfoFn = BOOL(WINAPI*)(LPCSTR, DWORD, DWORD, LPVOID);
using VerQueryValueFn = BOOL(WINAPI*)(LPCVOID, LPCSTR, LPVOID*, PUINT);

GetFileVersionInfoFn g_get_info = nullptr;
VerQueryValueFn g_query = nullptr;

// GetProcAddress gives a FARPROC; going through void (*)() keeps
// -Wcast-function-type quiet about the cast to the real signature.
template <typename Function>
Function symbol(HMODULE library, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

// A record begins with its 16-bit length.
size_t record_length(const std::vector<unsigned char>& record) {
  return static_cast<size_t>(record[0] | record[1] << 8);
}

}  // namespace

bool load_version_library(const char* library_name) {
  HMODULE library = LoadLibraryA(library_name);
  if (library == nullptr) return false;
  auto get_info = symbol<GetFileVersionInfoFn>(library, "GetFileVersionInfoA");
  auto query = symbol<VerQueryValueFn>(library, "VerQueryValueA");
  if (get_info == nullptr || query == nullptr) {
    FreeLibrary(library);
    return false;
  }
  // The library stays loaded for the life of the process.
  g_get_info = get_info;
  g_query = query;
  return true;
}

bool version_library_loaded() { return g_get_info != nullptr; }

std::optional<std::string> read_version_record(const std::string& path, size_t max_bytes) {
  if (!version_library_loaded() || max_bytes < 2) return std::nullopt;
  std::vector<unsigned char> record(max_bytes, 0);
  if (!g_get_info(path.c_str(), 0, static_cast<DWORD>(max_bytes), record.data())) {
    return std::nullopt;
  }
  // A record without its fixed part (the file version) is as good as none.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixed_size = 0;
  if (!g_query(record.data(), "\\", reinterpret_cast<void**>(&fixed), &fixed_size) ||
      fixed == nullptr || fixed_size < sizeof(VS_FIXEDFILEINFO) ||
      fixed->dwSignature != 0xFEEF04BD) {
    return std::nullopt;
  }
  const size_t length = std::min(record_length(record), max_bytes);
  return std::string(reinterpret_cast<const char*>(record.data()), length);
}

}  // namespace dialwise::platform::win32
