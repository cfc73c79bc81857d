// A kind of meter as data: how it is recognised (the identification query, the reply
// it begins with and where its identification text starts), what it is told before
// use, whether it sends readings by itself or is asked for each, the line settings it
// talks with, and the decoder of its lines. The link, the dialogue and the main loop
// read everything they need of a meter here, so a new kind is a new record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/reading.h"
#include "platform/line_settings.h"

namespace dialwise {

// What ends a line from the meter.
enum class LineEnd {
  cr,        // CR ends a line; an LF is dropped wherever it stands
  cr_or_lf,  // CR or LF ends a line; the LF of a CR LF pair ends nothing more
};

enum class Delivery {
  streams,  // the meter sends its readings by itself once set up
  polled,   // the meter is asked for each reading with the poll command
};

struct MeterKind {
  // The meter's name as messages give it ("no Fluke answered").
  std::string_view name;
  // Asked until a reply line begins with reply_prefix (case-sensitively); the
  // identification is that reply from ident_start (0-based) up to its first control
  // byte.
  std::string_view identify_query;
  std::string_view reply_prefix;
  size_t ident_start = 0;
  // Sent in order once the meter has identified itself; no reply is awaited.
  std::span<const std::string_view> setup_commands;
  Delivery delivery = Delivery::streams;
  std::string_view poll_command;  // polled meters only
  int64_t poll_interval_ms = 0;   // polled meters only: one question this often
  platform::LineSettings line;
  // A line from the meter decoded: both displays and the line; nothing for a line
  // that is not a reading. Arrival and sequence number are stamped by the caller.
  std::optional<Reading> (*decode)(std::string_view line) = nullptr;
  // Recognises the kind's answer in place of reply_prefix when set.
  bool (*accepts)(std::string_view reply) = nullptr;
  // Put before the identification text (the title reads it behind the port).
  std::string_view ident_lead = {};
  LineEnd line_end = LineEnd::cr;
  // Polled through the SCPI dialogue of its model (meter/scpi_poller.h) rather than
  // with poll_command and decode.
  bool scpi_dialogue = false;
};

// Whether a reply line is this kind's answer to its identification query.
bool is_identification(const MeterKind& kind, std::string_view reply);
// The identification in that answer: from ident_start up to the first byte below 32
// (bytes 128..255 count as printable).
std::string identification_text(const MeterKind& kind, std::string_view reply);

// The Fluke 45 and the meters that speak like it: "*IDN?" answered "FLUKE, 45, ...",
// switched to its reading format with "FORMAT 2", then streaming its readings at
// 9600 8N1.
const MeterKind& fluke45_kind();

// The polled SCPI meters: any "*IDN?" answer of maker, model and more fields that is
// not the Fluke 45's; the model table (meter/scpi_models.h) says how each is asked.
// Lines end in LF (CR LF accepted); 9600 8N1 unless the model or the port says more.
const MeterKind& scpi_kind();

// The kind the program talks to: the one identified last (the Fluke 45 before any).
const MeterKind& program_meter_kind();
void set_program_meter_kind(const MeterKind& kind);
// The line settings the meter answered with (its kind's before any), which a
// reconnection opens the port with again.
const platform::LineSettings& program_meter_line();
void set_program_meter_line(const platform::LineSettings& line);

}  // namespace dialwise
