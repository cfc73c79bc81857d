// The Telnet receive path keeps the meter's data apart from everything the server
// says besides it, wherever the reads cut the stream; the send path doubles 255.
#include "meter/telnet_codec.h"

#include <gtest/gtest.h>

namespace dialwise::telnet {
namespace {

// Checks the Telnet codec by comparing decoded bytes and events with hand-built ones. The decoder
// remembers an unfinished sequence between feeds and appends data and events to separate outputs,
// so the same stream can be fed whole or in pieces and must give equal results. The encoder is
// checked against literal bytes and then by decoding its own output. Byte values are written as
// integers because streams contain NUL and 255, which string literals handle badly.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int value : values) out.push_back(static_cast<char>(value));
  return out;
}

// Sets just the fields this kind uses. Events are compared whole, so the decoder has to leave the
// others at their defaults too.
Event negotiation_event(uint8_t verb, uint8_t option) {
  Event event;
  event.kind = Event::Kind::kNegotiation;
  event.verb = verb;
  event.option = option;
  return event;
}

// The value is given as it reads after decoding, with each doubled 255 already reduced to one.
Event sub_event(uint8_t option, std::string value, bool truncated = false) {
  Event event;
  event.kind = Event::Kind::kSubnegotiation;
  event.option = option;
  event.value = std::move(value);
  event.truncated = truncated;
  return event;
}

Event command_event(uint8_t verb) {
  Event event;
  event.kind = Event::Kind::kCommand;
  event.verb = verb;
  return event;
}

// Data and events are kept apart, so their order relative to each other is not checked: 'a',
// go-ahead, 'b' gives "ab" and one event.
struct Decoded {
  std::string data;
  std::vector<Event> events;
};

Decoded decode_in_pieces(const std::vector<std::string>& pieces) {
  // One decoder serves all the pieces, since a sequence cut between two of them is finished from
  // its remembered state.
  Decoder decoder;
  Decoded out;
  for (const std::string& piece : pieces) decoder.feed(piece, out.data, out.events);
  return out;
}

// Put in front of a stream, it makes the decoder keep NUL bytes as data; it also adds a
// negotiation event of its own, which the expected lists must include.
const std::string kWillBinary = bytes({kIac, kWill, kBinary});

struct DecodeCase {
  const char* what;
  std::string input;
  std::string data;
  std::vector<Event> events;
};

TEST(TelnetDecoder, DataApartFromCommands) {
  // The NUL cases share the input 'a', 0, CR, 0, 'b': three bytes come out by default, all five
  // after WILL BINARY. In the interrupted subnegotiation, IAC WILL 3 both delivers the value
  // gathered so far and counts as a negotiation, so nothing is lost without an SE.
  const DecodeCase cases[] = {
      // clang-format off
      {"plain line", "+1.2345E+0 VDC\r\n", "+1.2345E+0 VDC\r\n", {}},
      {"doubled 255 is one data byte", kWillBinary + bytes({'a', kIac, kIac, 'b'}),
       // clang-format on
       bytes({'a', 255, 'b'}),
       {negotiation_event(kWill, kBinary)}},
      {"negotiations inside a line",
       bytes({'+', '1', kIac, kDo, 44, '.', kIac, kWill, 1, '5', '\r'}),
       "+1.5\r",
       {negotiation_event(kDo, 44), negotiation_event(kWill, 1)}},
      {"a notification inside a line, its value un-doubled",
       bytes({'+', '1', kIac, kSb, 44, 107, kIac, kIac, 0, kIac, kSe, '2', '\r'}),
       "+12\r",
       // clang-format off
       {sub_event(44, bytes({107, 255, 0}))}},
      {"go-ahead and no-op are commands", bytes({'a', kIac, kGoAhead, 'b', kIac, kNop}), "ab",
       {command_event(kGoAhead), command_event(kNop)}},
      {"a stray SE is a command", bytes({kIac, kSe, 'x'}), "x", {command_event(kSe)}},
      {"NUL is a filler until the server sends binary", bytes({'a', 0, '\r', 0, 'b'}), "a\rb", {}},
      {"NUL is data once it does",
       // clang-format on
       kWillBinary + bytes({'a', 0, '\r', 0, 'b'}),
       bytes({'a', 0, '\r', 0, 'b'}),
       {negotiation_event(kWill, kBinary)}},
      {"WONT BINARY brings the filler rule back",
       kWillBinary + bytes({0, kIac, kWont, kBinary, 0, 'z'}),
       bytes({0, 'z'}),
       {negotiation_event(kWill, kBinary), negotiation_event(kWont, kBinary)}},
      {"a command inside a subnegotiation ends it",
       bytes({kIac, kSb, 44, 101, 1, kIac, kWill, 3, 'q'}),
       "q",
       {sub_event(44, bytes({101, 1})), negotiation_event(kWill, 3)}},
      {"an empty subnegotiation", bytes({kIac, kSb, 44, kIac, kSe}), "", {sub_event(44, "")}},
  };
  for (const DecodeCase& c : cases) {
    const Decoded whole = decode_in_pieces({c.input});
    EXPECT_EQ(whole.data, c.data) << c.what;
    EXPECT_EQ(whole.events, c.events) << c.what;
  }
}

// A stream with every kind of sequence; cut anywhere, it must decode the same.
TEST(TelnetDecoder, CutsBetweenReadsChangeNothing) {
  // Holds the awkward run IAC IAC IAC SE: the first two are one data byte 255 and the third begins
  // the end mark. A cut inside the run must not change that pairing.
  const std::string stream =
      bytes({kIac, kWill, kSuppressGoAhead, kIac, kDo, kSuppressGoAhead}) + "+1.2" + kWillBinary +
      bytes({kIac, kIac, 0, kIac, kSb, 44, 107, kIac, kIac, kIac, kSe}) + "345E+0 VDC\r\n" +
      bytes({kIac, kGoAhead, kIac, kSb, 44, 101, 0, 0, 0x25, 0x80, kIac, kSe}) + "-1E+9 OHMS\r\n";
  const Decoded whole = decode_in_pieces({stream});
  // The uncut result is checked first, because the loops below compare with it and would accept an
  // error common to both.
  ASSERT_EQ(whole.data, "+1.2" + bytes({255, 0}) + "345E+0 VDC\r\n-1E+9 OHMS\r\n");
  ASSERT_EQ(whole.events.size(), 6u);

  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    // Starting at cut makes the middle piece empty, which covers every single cut; the steps of 5
    // then sample double cuts. Both ends are included, so empty pieces are fed as well.
    for (size_t second = cut; second <= stream.size(); second += 5) {
      const Decoded pieces = decode_in_pieces(
          {stream.substr(0, cut), stream.substr(cut, second - cut), stream.substr(second)});
      EXPECT_EQ(pieces.data, whole.data) << "cut at " << cut << " and " << second;
      EXPECT_EQ(pieces.events, whole.events) << "cut at " << cut << " and " << second;
    }
  }
  // Here every sequence is split at each of its bytes, so all decoder state has to survive from
  // one feed to the next.
  std::vector<std::string> single_bytes;
  for (char c : stream) single_bytes.emplace_back(1, c);
  const Decoded byte_by_byte = decode_in_pieces(single_bytes);
  EXPECT_EQ(byte_by_byte.data, whole.data);
  EXPECT_EQ(byte_by_byte.events, whole.events);
}

TEST(TelnetDecoder, EndlessSubnegotiationStaysBounded) {
  Decoder decoder;
  std::string data;
  std::vector<Event> events;
  decoder.feed(bytes({kIac, kSb, 44}), data, events);
  const std::string chunk(1000, 'x');
  // Of these 20000 bytes the value keeps kMaxSubnegotiation and the rest is dropped, not passed on
  // as data. The end mark is still recognized afterwards, so "ok" comes through.
  for (int i = 0; i < 20; ++i) decoder.feed(chunk, data, events);
  decoder.feed(bytes({kIac, kSe}) + "ok", data, events);
  EXPECT_EQ(data, "ok");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].value.size(), kMaxSubnegotiation);
  EXPECT_TRUE(events[0].truncated);
}

TEST(TelnetEncoder, DoublesEvery255AndFramesSubnegotiations) {
  EXPECT_EQ(escape_data("*IDN?\r\n"), "*IDN?\r\n");
  EXPECT_EQ(escape_data(bytes({1, 255, 255, 2})), bytes({1, 255, 255, 255, 255, 2}));
  EXPECT_EQ(negotiation(kWill, kComPort), bytes({255, 251, 44}));
  EXPECT_EQ(subnegotiation(kComPort, bytes({1, 0, 0, 0x25, 0x80})),
            bytes({255, 250, 44, 1, 0, 0, 0x25, 0x80, 255, 240}));
  // Only the 255 within the value is doubled; those of the opening and closing marks stay single,
  // or the receiver would take them for data.
  EXPECT_EQ(subnegotiation(kComPort, bytes({1, 0, 0, 0xff, 0})),
            bytes({255, 250, 44, 1, 0, 0, 255, 255, 0, 255, 240}));

  // What one side encodes, the other decodes to the same bytes.
  std::string all;
  for (int value = 0; value < 256; ++value) all.push_back(static_cast<char>(value));
  // WILL BINARY has to come first, or the decoder would drop the NUL and return 255 of the 256
  // data bytes. The subnegotiation carries the same 256 values and must arrive untruncated.
  const Decoded back = decode_in_pieces({kWillBinary + escape_data(all) + subnegotiation(44, all)});
  EXPECT_EQ(back.data, all);
  ASSERT_EQ(back.events.size(), 2u);
  EXPECT_EQ(back.events[1], sub_event(44, all));
}

}  // namespace
}  // namespace dialwise::telnet
