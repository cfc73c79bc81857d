// What a fuzz target does when an input breaks a rule the code promises: it says which
// rule and aborts, so libFuzzer keeps the input as a finding. Crashes and the
// sanitizers' reports need nothing of this.
#pragma once

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                      \
  do {                                                                             \
    if (!(condition)) {                                                            \
      std::fprintf(stderr, "%s:%d: broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                \
    }                                                                              \
  } while (0)
