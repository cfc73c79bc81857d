// The installed screen facility.
#include <cstdio>
#include <cstdlib>

#include "screen/toolkit/screen.h"

namespace dialwise {
namespace {
// Non-owning pointer that use_screen() sets; screen() aborts while it is null, so installation
// must come before any drawing or wait_until_ready().
Screen* g_screen = nullptr;
}

Screen& screen() {
  if (g_screen == nullptr) {
    std::fputs("dialwise: no screen facility installed\n", stderr);
    std::abort();
  }
  return *g_screen;
}

void use_screen(Screen* facility) { g_screen = facility; }

void wait_until_ready() {
  while (!screen().ready()) screen().sleep(0.01);
}

}  // namespace dialwise
