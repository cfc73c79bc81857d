// The program's base name and directory, from its own executable file.
#include "core/identity.h"

#include "core/app_state.h"
#include "platform/process.h"

namespace dialwise {
namespace {

std::string APPNAM;  // the cached base name

// The name the program falls back on when the system cannot say where it runs from.
constexpr char kFallbackName[] = "dialwise";

}  // namespace

std::string APPNAME() {
  if (!APPNAM.empty()) return APPNAM;
  std::string path = platform::process().executable_path();
  if (path.size() > 511) path.resize(511);

  const size_t slash = path.rfind('/');
  const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  std::string name = path.substr(name_start);
  // A Windows-style extension (a dot and three characters) is not part of the name.
  if (name.size() > 4 && name[name.size() - 4] == '.') name.resize(name.size() - 4);

  APP.PATH = path.substr(0, name_start);
  APPNAM = name.empty() ? kFallbackName : name;
  return APPNAM;
}

// Tests start each case with a fresh identity.
void reset_identity_for_tests() { APPNAM.clear(); }

}  // namespace dialwise
