// The Telnet layer of a network port: the receive path splits the bytes from the
// server into the meter's data and the Telnet commands around it, and the send path
// escapes the program's data. Pure and chunk-agnostic: a sequence that a read cuts
// in two (IAC in one read, its verb in the next) decodes as if it came whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dialwise::telnet {

// Command bytes: each follows IAC.
constexpr uint8_t kIac = 255;
constexpr uint8_t kDont = 254;
constexpr uint8_t kDo = 253;
constexpr uint8_t kWont = 252;
constexpr uint8_t kWill = 251;
constexpr uint8_t kSb = 250;  // subnegotiation begins
constexpr uint8_t kGoAhead = 249;
constexpr uint8_t kNop = 241;
constexpr uint8_t kSe = 240;  // subnegotiation ends

// Options.
constexpr uint8_t kBinary = 0;
constexpr uint8_t kEcho = 1;
constexpr uint8_t kSuppressGoAhead = 3;
constexpr uint8_t kComPort = 44;  // RFC 2217

// A subnegotiation's value beyond this is dropped (and the event marked truncated):
// a server that never ends one cannot grow memory without end.
constexpr size_t kMaxSubnegotiation = 4096;

// One thing the server said besides data.
struct Event {
  enum class Kind : uint8_t {
    kNegotiation,     // IAC WILL/WONT/DO/DONT option
    kSubnegotiation,  // IAC SB option value... IAC SE
    kCommand,         // IAC and any other byte (GA, NOP, a stray SE, ...)
  };
  Kind kind = Kind::kCommand;
  uint8_t verb = 0;    // kNegotiation: kWill..kDont; kCommand: the byte after IAC
  uint8_t option = 0;  // kNegotiation and kSubnegotiation
  std::string value;   // kSubnegotiation: the bytes between option and IAC SE, un-doubled
  bool truncated = false;
  bool operator==(const Event&) const = default;
};

// The receive path. Data bytes come out with IAC IAC as one 255; commands,
// negotiations and subnegotiations come out apart and never reach the data.
//
// Until the server has said WILL BINARY its data is a network virtual terminal's:
// NUL is a no-op filler (CR NUL stands for a bare CR), so NULs are dropped. This
// client accepts BINARY whenever the server offers it, so from the server's WILL
// BINARY on (and until WONT BINARY) every byte is data, NUL included.
class Decoder {
 public:
  // Decodes one chunk of received bytes: data is appended to `data`, everything else to
  // `events`, each in the order it came.
  void feed(std::string_view bytes, std::string& data, std::vector<Event>& events);
  // True while the server sends binary data.
  bool server_binary() const { return server_binary_; }

 private:
  enum class State : uint8_t { kData, kIac, kOption, kSubOption, kSubValue, kSubIac };
  void after_iac(uint8_t byte, std::string& data, std::vector<Event>& events);

  State state_ = State::kData;
  bool server_binary_ = false;
  uint8_t verb_ = 0;
  Event sub_;  // the subnegotiation being collected
};

// The program's data for the wire: every 255 doubled.
std::string escape_data(std::string_view data);
// IAC verb option.
std::string negotiation(uint8_t verb, uint8_t option);
// IAC SB option value IAC SE, with every 255 in the value doubled.
std::string subnegotiation(uint8_t option, std::string_view value);

}  // namespace dialwise::telnet
