// The Telnet byte state machine (receive) and the escaping of what is sent.
#include "meter/telnet_codec.h"

namespace dialwise::telnet {
namespace {

char as_char(uint8_t byte) { return static_cast<char>(byte); }

Event event_of(Event::Kind kind, uint8_t verb = 0, uint8_t option = 0) {
  Event event;
  event.kind = kind;
  event.verb = verb;
  event.option = option;
  return event;
}

}  // namespace

// Runs for the byte after an IAC, in plain data or where feed() cuts a subnegotiation short. Each
// path sets state_, so the caller need not.
void Decoder::after_iac(uint8_t byte, std::string& data, std::vector<Event>& events) {
  switch (byte) {
    case kIac:
      data.push_back(as_char(kIac));  // IAC IAC: one data byte 255
      state_ = State::kData;
      return;
    case kWill:
    case kWont:
    case kDo:
    case kDont:
      verb_ = byte;
      state_ = State::kOption;
      return;
    case kSb:
      // A fresh event, so no value or truncated mark carries over from an earlier subnegotiation.
      sub_ = event_of(Event::Kind::kSubnegotiation);
      state_ = State::kSubOption;
      return;
    default:
      events.push_back(event_of(Event::Kind::kCommand, byte));
      state_ = State::kData;
      return;
  }
}

// Progress lives in state_, verb_ and sub_, so a chunk may end at any byte. Both outputs are
// appended to, never cleared, and how data and events interleaved is not kept.
void Decoder::feed(std::string_view bytes, std::string& data, std::vector<Event>& events) {
  for (const char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    switch (state_) {
      case State::kData:
        if (byte == kIac) {
          state_ = State::kIac;
        } else if (byte != 0 || server_binary_) {
          data.push_back(c);
        }
        break;
      case State::kIac:
        after_iac(byte, data, events);
        break;
      case State::kOption:
        // Switched here, so the rest of the same chunk already follows the new mode: 255 251 0 65
        // 0 yields data 65 0, where 65 0 alone in the initial mode yields just 65. DO and DONT
        // leave it unchanged.
        if (byte == kBinary && (verb_ == kWill || verb_ == kWont)) server_binary_ = verb_ == kWill;
        events.push_back(event_of(Event::Kind::kNegotiation, verb_, byte));
        state_ = State::kData;
        break;
      case State::kSubOption:
        sub_.option = byte;
        state_ = State::kSubValue;
        break;
      case State::kSubValue:
        if (byte == kIac) {
          state_ = State::kSubIac;
        } else if (sub_.value.size() < kMaxSubnegotiation) {
          sub_.value.push_back(c);
        } else {
          // Excess bytes are dropped but still scanned, so the closing IAC SE is found and the
          // data after it is not swallowed.
          sub_.truncated = true;
        }
        break;
      case State::kSubIac:
        if (byte == kIac) {  // a doubled 255 inside the value
          if (sub_.value.size() < kMaxSubnegotiation) {
            sub_.value.push_back(c);
          } else {
            sub_.truncated = true;
          }
          state_ = State::kSubValue;
        } else {
          // IAC SE ends it. Any other command there is a server's mistake: the
          // subnegotiation ends where it stands and the command counts on its own.
          events.push_back(std::move(sub_));
          sub_ = Event{};
          if (byte == kSe) {
            state_ = State::kData;
          } else {
            // This byte already had its IAC: 255 250 44 1 255 251 0 gives the subnegotiation
            // (option 44, value 1), then WILL 0.
            after_iac(byte, data, events);
          }
        }
        break;
    }
  }
}

std::string escape_data(std::string_view data) {
  std::string out;
  out.reserve(data.size());
  for (const char c : data) {
    out.push_back(c);
    // Without the cast, a signed char holding 255 would compare as -1 and never be doubled.
    if (static_cast<uint8_t>(c) == kIac) out.push_back(c);
  }
  return out;
}

std::string negotiation(uint8_t verb, uint8_t option) {
  return {as_char(kIac), as_char(verb), as_char(option)};
}

std::string subnegotiation(uint8_t option, std::string_view value) {
  // Only the value is escaped; the framing IACs must stay single to be read as commands.
  return std::string{as_char(kIac), as_char(kSb), as_char(option)} + escape_data(value) +
         std::string{as_char(kIac), as_char(kSe)};
}

}  // namespace dialwise::telnet
