// USB-TMC device names.
#include "platform/usbtmc.h"

namespace dialwise::platform {

// Accepts the prefix plus at least one decimal digit: "/dev/usbtmc0" passes, "/dev/usbtmc" and
// "/dev/usbtmc0a" do not.
bool is_usbtmc_path(std::string_view name) {
  constexpr std::string_view kPrefix = "/dev/usbtmc";
  if (!name.starts_with(kPrefix) || name.size() == kPrefix.size()) return false;
  for (const char c : name.substr(kPrefix.size())) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace dialwise::platform
