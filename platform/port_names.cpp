// COMn with n from 1 to 255, digits only, no leading zero.
#include "platform/port_names.h"

namespace dialwise::platform {

std::optional<int> com_port_number(const std::string& name) {
  if (name.size() < 4 || name.size() > 6 || name.compare(0, 3, "COM") != 0) return std::nullopt;
  if (name[3] == '0') return std::nullopt;
  int number = 0;
  for (size_t i = 3; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
    number = number * 10 + (name[i] - '0');
  }
  if (number < 1 || number > 255) return std::nullopt;
  return number;
}

}  // namespace dialwise::platform
