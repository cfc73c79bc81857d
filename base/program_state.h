// One way back to a fresh start: the shared records and every value a routine keeps
// between its calls (the word table, the cached name, the line being received, the
// table row, the record counter, ...) return to their start values together. Tests
// begin each case with it. Each owner registers its own reset beside its values, so
// those values stay private to the file that owns them.
#pragma once

namespace dialwise {

// APP, FNT, CRLF and DEVELOPMENT to their start values, then every registered reset.
void reset_program_state();

// Registers a reset at static initialisation:
//   const StateReset g_reset([] { RECEIVEDBYTES.clear(); });
class StateReset {
 public:
  explicit StateReset(void (*reset)());
};

}  // namespace dialwise
