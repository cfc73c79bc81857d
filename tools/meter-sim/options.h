// The simulator's command line: what it answers, what it sends and which faults it
// injects. Parsing is pure; main() acts on the result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dialwise::meter_sim {

enum class Source { kCycle, kFile, kStdin };

struct Options {
  std::string link;                              // symbolic link to the device, "" for none
  std::string ident = "FLUKE, 45, 0, 1.6 D1.6";  // the answer to *IDN?
  int64_t delay_ms = 20;                         // before the answer to *IDN?
  bool no_answer = false;                        // a silent device
  double rate = 4;                               // reading lines per second
  Source source = Source::kCycle;
  std::string file;               // with Source::kFile
  bool once = false;              // a file is sent once, not looped
  bool garbage = false;           // junk bytes and non-reading lines between readings
  bool split = false;             // lines written in pieces with pauses
  bool lf_only = false;           // lines end with LF alone
  bool no_cr = false;             // every fourth line lacks its CR
  int burst = 1;                  // lines sent back to back at each turn
  double hangup_after = 0;        // seconds until the master closes; 0: never
  bool noise_before_idn = false;  // junk waiting in the port before anyone asks
  bool verbose = false;           // commands received, on standard error
  std::optional<uint32_t> seed;   // for reproducible junk and values
  std::string record;             // every byte sent is also appended here
  std::string capture;            // every byte both ways, timed, in the capture format
  bool help = false;
};

struct ParseResult {
  Options options;
  std::string error;  // non-empty when the command line is wrong
};

ParseResult parse_options(const std::vector<std::string>& arguments);

std::string usage_text(const std::string& program);

}  // namespace dialwise::meter_sim
