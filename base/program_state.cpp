// The registered resets.
#include "base/program_state.h"

#include <vector>

#include "base/app_state.h"

namespace dialwise {
namespace {

// Made on first use, so registrations from any file's static initialisation find it.
std::vector<void (*)()>& registered() {
  static std::vector<void (*)()> resets;
  return resets;
}

}  // namespace

StateReset::StateReset(void (*reset)()) { registered().push_back(reset); }

void reset_program_state() {
  APP = APPTYPE{};
  FNT = FONTTYPE{};
  CRLF.assign(2, '\0');
  DEVELOPMENT = 0;
  for (void (*reset)() : registered()) reset();
}

}  // namespace dialwise
