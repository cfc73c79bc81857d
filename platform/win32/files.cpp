// The real files on Windows: CreateFileA for writing, never over a file that exists,
// shared for reading and writing so other programs can follow a log while it grows,
// and WriteFile with no buffering of ours, so every piece is in the file the moment
// the call returns. GetLastError's codes become the program's error numbers. Whole
// files are read for the web page.
#include "platform/win32/platform_services.h"

#include <windows.h>

#include <algorithm>

#include "base/errors.h"
#include "platform/win32/error_numbers.h"
#include "platform/win32/handles.h"

namespace dialwise::platform::win32 {
namespace {

class WindowsFiles final : public Files {
 public:
  int create(const std::string& name, int& handle) override {
    handle = 0;
    // A log is always a new file: a name that exists is never emptied.
    HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return kNameTaken;
      // A directory of that name refuses access: it is taken all the same.
      if (error == ERROR_ACCESS_DENIED &&
          GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return kNameTaken;
      }
      return error_number(Operation::kCreateFile, error);
    }
    handle = files_.add(file);
    if (handle == 0) {
      CloseHandle(file);
      return kFileNotFound;
    }
    return 0;
  }

  int write(int handle, const std::string& bytes, size_t& written) override {
    written = 0;
    const std::optional<HANDLE> file = files_.find(handle);
    if (!file) return kBadFileNameOrNumber;
    // A full disk may take the first part of the bytes and refuse the rest: the caller
    // learns how far it got.
    while (written < bytes.size()) {
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - written, 1 << 30));
      DWORD put = 0;
      const BOOL ok = WriteFile(*file, bytes.data() + written, chunk, &put, nullptr);
      written += put;
      if (!ok) return error_number(Operation::kWriteFile, GetLastError());
      if (put == 0) return kPathFileAccessError;  // nothing accepted: the medium takes no more
    }
    return 0;
  }

  void close(int handle) override {
    if (const std::optional<HANDLE> file = files_.remove(handle)) CloseHandle(*file);
  }

  std::optional<std::string> read_whole(const std::string& name, size_t max_bytes) override {
    HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string content;
    char buffer[16384];
    bool ok = true;
    for (;;) {
      DWORD got = 0;
      if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
        ok = false;  // a directory, a device that refuses, a read error
        break;
      }
      if (got == 0) break;  // the end of the file
      content.append(buffer, got);
      if (content.size() > max_bytes) {
        ok = false;
        break;
      }
    }
    CloseHandle(file);
    if (!ok) return std::nullopt;
    return content;
  }

 private:
  HandleTable<HANDLE> files_;
};

}  // namespace

Files& win32_files() {
  static WindowsFiles files;
  return files;
}

}  // namespace dialwise::platform::win32
