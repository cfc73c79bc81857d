// The identification of a SCPI meter: its *IDN? reply cut into maker, model, serial
// number and firmware. Pure functions over the reply's bytes; telling the Fluke 45's
// streaming dialogue from a polled SCPI meter starts here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dialwise::scpi {

// The fields of an *IDN? reply, each without the blanks around it. Most meters send
// four fields; some send three (no serial number), and the Owon XDM series a fifth
// (kept in `extra`). Fields beyond the fifth stay in `extra`, commas included.
struct Identity {
  std::string maker;
  std::string model;
  std::string serial;  // empty when the meter sends three fields
  std::string firmware;
  std::string extra;    // the fifth field on, or empty
  int field_count = 0;  // 3, 4, 5 or more, as sent
  bool operator==(const Identity&) const = default;
};

// The reply cut at its commas. The line end (CR, LF) and blanks around each field are
// dropped. None when the reply has fewer than three fields, an empty maker or model,
// or a control byte (below 32, or 127) inside it: that is not an identification.
std::optional<Identity> parse_identity(std::string_view reply);

// The Fluke 45 (and a meter emulating it) answers "FLUKE, 45, ..." with a blank after
// each comma: that reply belongs to the streaming kind of meter, whatever else a
// SCPI meter of the same maker answers ("FLUKE,8846A,..." has no blank).
bool answers_like_fluke45(std::string_view reply);

}  // namespace dialwise::scpi
