// The program's base name and directory, from its own executable file, and its
// version from the version record in that file; the built-in version stands when the
// record cannot be read.
#include "identity/identity.h"

#include <optional>

#include "base/app_state.h"
#include "base/product.h"
#include "base/program_state.h"
#include "base/version_record.h"
#include "platform/services.h"

namespace dialwise {
namespace {

std::string APPNAM;  // the cached base name
const StateReset g_reset([] { APPNAM.clear(); });

// The name the program falls back on when the system cannot say where it runs from.
constexpr char kFallbackName[] = "dialwise";

constexpr size_t kRecordBufferBytes = 1024;  // the record is read into this much room
constexpr size_t kPathBufferBytes = 256;     // a longer executable path leaves the record unread

}  // namespace

std::string APPNAME() {
  if (!APPNAM.empty()) return APPNAM;
  std::string path = platform::process().executable_path();
  if (path.size() > 511) path.resize(511);

  const size_t slash = path.rfind(platform::process().directory_separator());
  const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  std::string name = path.substr(name_start);
  // An extension of a dot and three characters (meter45.exe) is not part of the name.
  if (name.size() > 4 && name[name.size() - 4] == '.') name.resize(name.size() - 4);

  APP.PATH = path.substr(0, name_start);
  APPNAM = name.empty() ? kFallbackName : name;
  return APPNAM;
}

std::string GETVERSION() {
  std::string version = kVersionText;
  const std::string path = platform::process().executable_path();
  if (path.empty() || path.size() >= kPathBufferBytes) return version;
  const std::optional<std::string> record =
      platform::process().version_record(path, kRecordBufferBytes);
  if (!record) return version;
  if (std::optional<std::string> from_record = version_from_record(*record)) {
    version = *from_record;
  }
  return version;
}

}  // namespace dialwise
