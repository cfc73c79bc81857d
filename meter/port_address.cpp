// Parsing port names: the kind from the scheme, the host and port of a URL, and the
// options after "?" from one table that says which kinds take which key.
#include "meter/port_address.h"

#include <algorithm>

namespace dialwise {
namespace {

// Each of these limits is an upper end that is itself accepted. The baud message is built from its
// constant, but the messages in store_timeout and store_speed spell out 600 and 1000 by hand, so
// those texts must change together with the numbers.
constexpr uint32_t kMaxBaud = 4000000;
constexpr double kMaxTimeoutS = 600;
constexpr double kMaxSpeed = 1000;
constexpr size_t kMaxHostName = 253;

// Only A to Z are folded, without the C library's locale, so a byte outside ASCII compares as
// itself on any system.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_hex(char c) { return is_digit(c) || (lower(c) >= 'a' && lower(c) <= 'f'); }

// The size test must come first: std::equal walks b for as long as a lasts and would read past the
// end of a shorter b.
bool same_text(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}

bool starts_with_text(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && same_text(text.substr(0, start.size()), start);
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A whole number of decimal digits no greater than limit.
std::optional<uint64_t> whole_number(std::string_view text, uint64_t limit) {
  // At most twelve characters keep the value below 10^12, so the multiplication cannot overflow
  // before the limit is compared. Leading zeros count towards the twelve. Zero passes here, and
  // callers that have no use for it test for it themselves.
  if (text.empty() || text.size() > 12) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (!is_digit(c)) return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > limit) return std::nullopt;
  return value;
}

// A plain decimal number ("3", "0.5", ".25", "2."): digits and at most one point, read
// the same under any locale.
std::optional<double> decimal_number(std::string_view text) {
  if (text.empty() || text.size() > 24 || text == ".") return std::nullopt;
  double value = 0;
  double scale = 0;  // 0 before the point, then the place of the next digit
  for (char c : text) {
    if (c == '.') {
      // A scale other than 0 means that a point has already been read, so "1.2.3" stops here.
      if (scale != 0) return std::nullopt;
      scale = 0.1;
    } else if (is_digit(c)) {
      if (scale == 0) {
        value = value * 10 + (c - '0');
      } else {
        // For "0.25" the 2 adds 2 * 0.1 and the scale becomes 0.01, then the 5 adds 5 * 0.01,
        // which gives 0.25. With at most 24 characters the scale cannot shrink to 0 and be
        // mistaken for "no point yet".
        value += (c - '0') * scale;
        scale /= 10;
      }
    } else {
      return std::nullopt;
    }
  }
  return value;
}

// The scheme that a URL-like name begins with ("socket" of "socket://..."), or empty
// when the name is no URL: "://" must follow letters, digits, "+", "-" or ".".
std::string_view scheme_of(std::string_view name) {
  // The result is a view into name, so it lasts only as long as the caller's text. The first
  // character must be a letter, which is stricter than for those after it.
  const size_t mark = name.find("://");
  if (mark == std::string_view::npos || mark == 0 || !is_alpha(name[0])) return {};
  for (char c : name.substr(0, mark)) {
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return {};
  }
  return name.substr(0, mark);
}

// It has no "//", so scheme_of does not find it; both parsers test for it only after scheme_of has
// come back empty.
constexpr std::string_view kReplayPrefix = "replay:";

struct SchemeEntry {
  std::string_view scheme;
  PortKind kind;
};
// The scheme is matched in any case, but the spelling in this table is the one that
// parse_authority puts into its messages.
constexpr SchemeEntry kSchemes[] = {
    {"socket", PortKind::kSocket},
    {"rfc2217", PortKind::kRfc2217},
    {"scpi", PortKind::kScpi},
};

// How each kind is named in messages, and what it says about options it cannot take.
struct KindText {
  PortKind kind;
  const char* name;
  const char* line_note;  // why line settings do not apply, or nullptr
};
constexpr KindText kKindTexts[] = {
    {PortKind::kDevice, "a serial port", nullptr},
    {PortKind::kSocket, "socket://", "the line settings belong to the far end"},
    {PortKind::kRfc2217, "rfc2217://", nullptr},
    {PortKind::kScpi, "scpi://", "the line settings belong to the far end"},
    {PortKind::kReplay, "replay:", "a recorded run has no line"},
};

const KindText& kind_text(PortKind kind) {
  for (const KindText& entry : kKindTexts) {
    if (entry.kind == kind) return entry;
  }
  // The reference points into a constant table, so callers may keep it. A kind without a row would
  // be described as a serial port, so a new kind needs its own row above.
  return kKindTexts[0];
}

// ---- options after "?" --------------------------------------------------------------

using KindMask = uint8_t;
// One bit for each kind, from its enumerator's number. KindMask holds eight bits, so the numbers
// must stay below 8: the cast would drop a higher bit and the option would then fit no kind.
constexpr KindMask bit(PortKind kind) {
  return static_cast<KindMask>(1u << static_cast<int>(kind));
}
constexpr KindMask kLineKinds = bit(PortKind::kDevice) | bit(PortKind::kRfc2217);

// Stores the option's value, or says what is wrong with it. has_value is false for a
// bare "key" without "=".
using StoreOption = std::string (*)(PortAddress&, std::string_view value, bool has_value);

std::string store_baud(PortAddress& address, std::string_view value, bool) {
  const std::optional<uint64_t> baud = whole_number(value, kMaxBaud);
  // An empty or malformed value gives no number, while "0" gives a valid one and needs its own
  // test. The address is written only after both, so a refused value leaves it as it was.
  if (!baud || *baud == 0) {
    return "baud wants a whole number from 1 to " + std::to_string(kMaxBaud) + ", not " +
           quoted(value);
  }
  address.line.baud = static_cast<uint32_t>(*baud);
  return {};
}

// "8N1": data bits 5 to 8, the parity's letter, stop bits 1, 1.5 or 2.
std::string store_format(PortAddress& address, std::string_view value, bool) {
  static constexpr std::pair<char, Parity> kLetters[] = {// clang-format off
      {'n', Parity::kNone}, {'e', Parity::kEven}, {'o', Parity::kOdd},
      {'m', Parity::kMark}, {'s', Parity::kSpace}};
                                                         // clang-format on
  static constexpr std::pair<std::string_view, StopBits> kStops[] = {
      {"1", StopBits::kOne}, {"1.5", StopBits::kOneAndHalf}, {"2", StopBits::kTwo}};
  const std::string wrong =
      "format wants data bits 5 to 8, parity N, E, O, M or S and stop bits 1, 1.5 or 2, "
      "such as 8N1, not " +
      quoted(value);
  // The length is tested before value[0], value[1] and substr(2) are used. "7E1.5" splits into
  // '7', 'E' and "1.5".
  if (value.size() < 3 || value[0] < '5' || value[0] > '8') return wrong;
  const auto letter =
      std::find_if(std::begin(kLetters), std::end(kLetters),
                   [&](const auto& entry) { return entry.first == lower(value[1]); });
  // The whole rest of the text must equal an entry, so "8N11" is refused and not read as 8N1 with
  // something left over.
  const auto stop = std::find_if(std::begin(kStops), std::end(kStops),
                                 [&](const auto& entry) { return entry.first == value.substr(2); });
  if (letter == std::end(kLetters) || stop == std::end(kStops)) return wrong;
  // The three fields are stored together once all parts have been recognised, so a bad format
  // never leaves half of itself behind.
  address.line.data_bits = static_cast<uint8_t>(value[0] - '0');
  address.line.parity = letter->second;
  address.line.stop_bits = stop->second;
  return {};
}

std::string store_handshake(PortAddress& address, std::string_view value, bool) {
  for (FlowControl flow :
       {FlowControl::kNone, FlowControl::kRtsCts, FlowControl::kDtrDsr, FlowControl::kXonXoff}) {
    // The accepted words come from flow_control_name, but the message below lists them by hand; a
    // renamed or added flow control needs both changed.
    if (same_text(value, flow_control_name(flow))) {
      address.line.flow = flow;
      return {};
    }
  }
  return "handshake wants none, rtscts, dtrdsr or xonxoff, not " + quoted(value);
}

// A flag: bare ("?ign_set_control", as pyserial writes it) or with a truth value.
std::optional<bool> flag_value(std::string_view value, bool has_value) {
  // Only a missing "=" counts as a bare flag. "poll_modem=" has a value, an empty one, which
  // matches no word below and is refused.
  if (!has_value) return true;
  for (std::string_view yes : {"1", "true", "yes", "on"}) {
    if (same_text(value, yes)) return true;
  }
  for (std::string_view no : {"0", "false", "no", "off"}) {
    if (same_text(value, no)) return false;
  }
  return std::nullopt;
}

// The flag to set is given as a pointer to member, so all flags share one check. The key serves
// only the message. The table holds plain function pointers of the StoreOption form, which is why
// each flag has a small wrapper that binds these two arguments.
std::string store_flag(bool PortAddress::*field, std::string_view key, PortAddress& address,
                       std::string_view value, bool has_value) {
  const std::optional<bool> on = flag_value(value, has_value);
  if (!on) {
    return std::string(key) +
           " wants no value, or one of 1, 0, true, false, yes, no, on, off, not " + quoted(value);
  }
  address.*field = *on;
  return {};
}

std::string store_ign_set_control(PortAddress& address, std::string_view value, bool has_value) {
  return store_flag(&PortAddress::ignore_set_control, "ign_set_control", address, value, has_value);
}

std::string store_poll_modem(PortAddress& address, std::string_view value, bool has_value) {
  return store_flag(&PortAddress::poll_modem, "poll_modem", address, value, has_value);
}

std::string store_timeout(PortAddress& address, std::string_view value, bool) {
  const std::optional<double> seconds = decimal_number(value);
  // decimal_number takes no minus sign, so the lower test is there to catch zero.
  if (!seconds || *seconds <= 0 || *seconds > kMaxTimeoutS) {
    return "timeout wants seconds above 0, at most 600, not " + quoted(value);
  }
  address.timeout_s = *seconds;
  return {};
}

// pyserial's logging= is taken so that its URLs work unchanged; this program keeps no
// log of its own beyond the readings, so the level changes nothing.
std::string store_logging(PortAddress&, std::string_view value, bool) {
  for (std::string_view level : {"debug", "info", "warning", "error"}) {
    if (same_text(value, level)) return {};
  }
  return "logging wants debug, info, warning or error, not " + quoted(value);
}

std::string store_speed(PortAddress& address, std::string_view value, bool) {
  const std::optional<double> speed = decimal_number(value);
  // No lower test is needed, since a minus sign already fails in decimal_number; 0 is a valid
  // speed.
  if (!speed || *speed > kMaxSpeed) {
    return "speed wants a number from 0 (as fast as the program takes it) to 1000, not " +
           quoted(value);
  }
  address.speed = *speed;
  return {};
}

struct OptionRule {
  std::string_view key;
  KindMask kinds;
  // Chooses the message when a kind cannot take the key: with this set, the kind's line_note is
  // given as the reason if it has one, otherwise the keys it does take are listed.
  bool line_setting;
  bool flag;  // may stand without "=value"
  StoreOption store;
};

// parse_options and keys_of both work from this table, so a new row is at once accepted and listed
// in messages, in the order of the rows. A handler whose row has flag set must deal with has_value
// being false; the others are never called that way.
constexpr OptionRule kOptions[] = {
    {"baud", kLineKinds, true, false, store_baud},
    {"format", kLineKinds, true, false, store_format},
    {"handshake", kLineKinds, true, false, store_handshake},
    {"ign_set_control", bit(PortKind::kRfc2217), false, true, store_ign_set_control},
    {"poll_modem", bit(PortKind::kRfc2217), false, true, store_poll_modem},
    {"timeout", bit(PortKind::kRfc2217), false, false, store_timeout},
    {"logging", bit(PortKind::kSocket) | bit(PortKind::kRfc2217), false, false, store_logging},
    {"speed", bit(PortKind::kReplay), false, false, store_speed},
};

// The keys a kind takes, for messages: "baud, format, handshake".
std::string keys_of(PortKind kind) {
  std::string keys;
  for (const OptionRule& rule : kOptions) {
    if ((rule.kinds & bit(kind)) == 0) continue;
    if (!keys.empty()) keys += ", ";
    keys += rule.key;
  }
  return keys.empty() ? "none" : keys;
}

// Works through the options from left to right and returns the first error, or an empty string.
// Options before the faulty one have already been stored, so the address is to be used only when
// no error came back.
std::string parse_options(PortAddress& address, std::string_view query) {
  const KindText& kind = kind_text(address.kind);
  if (query.empty()) return "nothing follows the \"?\" (options are key=value joined by \"&\")";
  std::vector<std::string_view> seen;
  size_t start = 0;
  // The "<=" gives a trailing "&" one more turn: after "baud=9600&" start equals the size, the
  // option is empty and is reported. Without the "&", start ends one past the size and the loop
  // stops.
  while (start <= query.size()) {
    const size_t end = std::min(query.find('&', start), query.size());
    const std::string_view option = query.substr(start, end - start);
    start = end + 1;
    if (option.empty()) return "an empty option (options are key=value joined by \"&\")";
    // The first "=" divides key from value, so any later one belongs to the value. Without one,
    // substr(0, npos) takes the whole option as the key.
    const size_t equals = option.find('=');
    const bool has_value = equals != std::string_view::npos;
    const std::string_view key = option.substr(0, equals);
    const std::string_view value = has_value ? option.substr(equals + 1) : std::string_view();
    const OptionRule* rule = nullptr;
    for (const OptionRule& candidate : kOptions) {
      if (same_text(candidate.key, key)) rule = &candidate;
    }
    if (rule == nullptr) {
      return "unknown option " + quoted(key) + " (" + kind.name +
             " takes: " + keys_of(address.kind) + ")";
    }
    // Whether the kind takes the key is settled before duplicates and values are looked at, so the
    // user is not asked to correct the value of an option that cannot be used at all.
    if ((rule->kinds & bit(address.kind)) == 0) {
      if (rule->line_setting && kind.line_note != nullptr) {
        return std::string(rule->key) + "= does not apply to " + kind.name + ": " + kind.line_note;
      }
      return std::string(rule->key) + "= does not apply to " + kind.name +
             " (it takes: " + keys_of(address.kind) + ")";
    }
    // The table's spelling is what gets remembered, so "Baud=9600&baud=4800" counts as the same
    // key given twice.
    if (std::find(seen.begin(), seen.end(), rule->key) != seen.end()) {
      return std::string(rule->key) + "= is given twice";
    }
    seen.push_back(rule->key);
    if (!has_value && !rule->flag) {
      return std::string(rule->key) + " needs a value (" + std::string(rule->key) + "=...)";
    }
    if (std::string error = rule->store(address, value, has_value); !error.empty()) return error;
  }
  return {};
}

// ---- hosts --------------------------------------------------------------------------

bool ipv4_address(std::string_view text) {
  int parts = 0;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find('.', start), text.size());
    const std::string_view part = text.substr(start, end - start);
    // whole_number refuses an empty part, so "1.2.3." and "1..2.3" fail here, not at the count of
    // parts.
    if (part.size() > 3 || !whole_number(part, 255)) return false;
    ++parts;
    start = end + 1;
  }
  return parts == 4;
}

// An IPv6 address: up to eight groups of one to four hex digits, at most one "::"
// standing for one or more zero groups, the last two groups perhaps an IPv4 address.
bool ipv6_address(std::string_view text) {
  if (text.size() < 2 || text.size() > 45) return false;
  const size_t gap = text.find("::");
  // The second search starts one character after the first match, so it also catches the
  // overlapping pair in ":::".
  if (gap != std::string_view::npos && text.find("::", gap + 1) != std::string_view::npos) {
    return false;
  }
  int groups = 0;
  auto count_side = [&](std::string_view side, bool last) {
    if (side.empty()) return true;
    size_t start = 0;
    while (start <= side.size()) {
      const size_t end = std::min(side.find(':', start), side.size());
      const std::string_view group = side.substr(start, end - start);
      if (last && end == side.size() && group.find('.') != std::string_view::npos) {
        if (!ipv4_address(group)) return false;
        groups += 2;
      } else {
        if (group.empty() || group.size() > 4 || !std::all_of(group.begin(), group.end(), is_hex)) {
          return false;
        }
        ++groups;
      }
      start = end + 1;
    }
    return true;
  };
  // The order within the condition matters: count_side must run before groups is compared. Without
  // "::" all eight groups must be written out; with it at most seven may be, since it stands for
  // at least one.
  if (gap == std::string_view::npos) return count_side(text, true) && groups == 8;
  return count_side(text.substr(0, gap), false) && count_side(text.substr(gap + 2), true) &&
         groups <= 7;
}

// The host between brackets: an IPv6 address with perhaps a zone ("%eth0", or
// "%25eth0" as a URL escapes the percent sign).
std::string check_bracketed_host(std::string& host) {
  const size_t percent = host.find('%');
  const std::string_view address = std::string_view(host).substr(0, percent);
  if (!ipv6_address(address)) return quoted(host) + " is not an IPv6 address";
  if (percent != std::string::npos) {
    std::string zone = host.substr(percent + 1);
    // "%25eth0" becomes the zone "eth0". A zone of just "25" is kept whole, as nothing would be
    // left after removing the escape.
    if (zone.compare(0, 2, "25") == 0 && zone.size() > 2) zone.erase(0, 2);
    const bool zone_ok = !zone.empty() && std::all_of(zone.begin(), zone.end(), [](char c) {
      return is_alpha(c) || is_digit(c) || c == '-' || c == '_' || c == '.';
    });
    if (!zone_ok) return quoted(host) + " has no usable zone after \"%\"";
    // address is a view into host. The new string is built completely before it is assigned, so
    // the view is still valid while it is being copied.
    host = std::string(address) + "%" + zone;
  }
  return {};
}

// The host must not be empty, because front() is used below; parse_authority returns before the
// call when it is.
std::string check_plain_host(const std::string& host) {
  if (host.find(':') != std::string::npos) {
    return "an IPv6 address goes in brackets, such as [::1]:3000";
  }
  // Text made only of digits and dots has to be a full IPv4 address, so "10.0.0" is reported as a
  // bad address and does not pass as a host name.
  if (std::all_of(host.begin(), host.end(), [](char c) { return is_digit(c) || c == '.'; })) {
    if (!ipv4_address(host)) return quoted(host) + " is not an IPv4 address";
    return {};
  }
  const bool name_ok = host.size() <= kMaxHostName && host.front() != '.' && host.front() != '-' &&
                       std::all_of(host.begin(), host.end(), [](char c) {
                         return is_alpha(c) || is_digit(c) || c == '-' || c == '.' || c == '_';
                       });
  if (!name_ok) return quoted(host) + " is not a host name";
  return {};
}

// HOST[:PORT][/] of a URL, into the address.
std::string parse_authority(PortAddress& address, std::string_view text, std::string_view scheme) {
  const bool port_needed = address.kind != PortKind::kScpi;
  const std::string form = std::string(scheme) + "://HOST" + (port_needed ? ":PORT" : "[:PORT]");
  if (!text.empty() && text.back() == '/') text.remove_suffix(1);
  if (text.empty()) return "no host: the form is " + form;
  if (text.find('@') != std::string_view::npos)
    return "a user name has no place here: the form is " + form;
  std::string_view rest;
  if (text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string_view::npos) return "the \"[\" of an IPv6 address is not closed";
    // For "[::1]:3000" the closing bracket is at 4, so three characters from 1 give "::1" and the
    // rest is ":3000". The host is stored without its brackets.
    address.host = std::string(text.substr(1, close - 1));
    if (std::string error = check_bracketed_host(address.host); !error.empty()) return error;
    rest = text.substr(close + 1);
  } else {
    const size_t colon = text.rfind(':');
    // A second colon before the last one suggests an IPv6 address. The whole text is then taken as
    // the host, so that check_plain_host can ask for brackets, where otherwise the last group
    // would be read as a port.
    const bool ipv6_without_brackets = colon != std::string_view::npos &&
                                       text.substr(0, colon).find(':') != std::string_view::npos;
    const size_t host_end = ipv6_without_brackets ? text.size() : std::min(colon, text.size());
    address.host = std::string(text.substr(0, host_end));
    rest = text.substr(host_end);
    if (address.host.empty()) return "no host: the form is " + form;
    if (std::string error = check_plain_host(address.host); !error.empty()) return error;
  }
  if (rest.empty()) {
    if (port_needed) return "no port: the form is " + form;
    address.port = kScpiPort;
    return {};
  }
  if (rest.front() != ':')
    return "unexpected " + quoted(rest) + " after the host: the form is " + form;
  const std::optional<uint64_t> port = whole_number(rest.substr(1), 65535);
  if (!port || *port == 0) {
    // For "h:3000/x" the number fails because of the slash, so the message points at "/x" and does
    // not call the port wrong.
    if (rest.find('/') != std::string_view::npos) {
      return "unexpected " + quoted(rest.substr(rest.find('/'))) + " after the port: the form is " +
             form;
    }
    return "the port must be a number from 1 to 65535, not " + quoted(rest.substr(1));
  }
  address.port = static_cast<uint16_t>(*port);
  return {};
}

// Splits "name?options"; the options are parsed once the kind is known.
std::pair<std::string_view, std::optional<std::string_view>> cut_query(std::string_view name) {
  // The first "?" ends the name for every kind, device names and capture paths included. No "?"
  // gives nullopt and an empty text after it gives an empty view; parse_options reports the second
  // as an error.
  const size_t mark = name.find('?');
  if (mark == std::string_view::npos) return {name, std::nullopt};
  return {name.substr(0, mark), name.substr(mark + 1)};
}

}  // namespace

// The settings come in by value, so the caller's own stay unchanged. A field the port name did not
// give keeps the value passed in: "?baud=9600" changes the speed and leaves the format alone.
LineSettings LineOverrides::applied_to(LineSettings settings) const {
  if (baud) settings.baud = *baud;
  if (data_bits) settings.data_bits = *data_bits;
  if (parity) settings.parity = *parity;
  if (stop_bits) settings.stop_bits = *stop_bits;
  if (flow) settings.flow = *flow;
  return settings;
}

bool is_network_port(PortKind kind) {
  return kind == PortKind::kSocket || kind == PortKind::kRfc2217 || kind == PortKind::kScpi;
}

std::string host_and_port(std::string_view host, uint16_t port) {
  // A colon within the host can only be IPv6 here, and brackets keep it apart from the port's:
  // "::1" and 3000 give "[::1]:3000", which parse_authority takes apart again.
  const bool ipv6 = host.find(':') != std::string_view::npos;
  return (ipv6 ? "[" + std::string(host) + "]" : std::string(host)) + ":" + std::to_string(port);
}

// A failure is told through the error field, not by an exception or an empty result. Other fields
// may already be filled in by then, so callers must look at error before using them.
PortAddress parse_port_address(std::string_view name) {
  PortAddress address;
  const auto [base, query] = cut_query(name);
  const std::string_view scheme = scheme_of(base);
  if (!scheme.empty()) {
    const auto entry =
        std::find_if(std::begin(kSchemes), std::end(kSchemes),
                     [&](const SchemeEntry& e) { return same_text(e.scheme, scheme); });
    if (entry == std::end(kSchemes)) {
      address.error = "unknown kind of port " + quoted(std::string(scheme) + "://") +
                      " (socket://, rfc2217://, scpi:// and replay: are known)";
      return address;
    }
    // The kind must be set before the next call, since parse_authority uses it to decide whether a
    // port may be left out, and parse_options uses it to choose the keys.
    address.kind = entry->kind;
    address.error = parse_authority(address, base.substr(scheme.size() + 3), entry->scheme);
  } else if (starts_with_text(base, kReplayPrefix)) {
    address.kind = PortKind::kReplay;
    address.path = std::string(base.substr(kReplayPrefix.size()));
    if (address.path.empty())
      address.error = "replay: needs a capture file, such as replay:run.cap";
  } else {
    address.path = std::string(base);
    if (address.path.empty()) address.error = "no port named before the \"?\"";
  }
  // Options are read only when the name itself is in order, so the first mistake from the left is
  // reported and a later one does not overwrite it.
  if (address.error.empty() && query) address.error = parse_options(address, *query);
  return address;
}

std::vector<std::string> split_port_list(std::string_view list) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= list.size()) {
    const std::string_view rest = list.substr(start);
    size_t end = 0;  // within rest: where the colon that ends this name is looked for
    const std::string_view scheme = scheme_of(rest);
    if (!scheme.empty()) {
      // The host (bracketed or not), then ":" and the port's digits belong to the URL.
      end = scheme.size() + 3;
      if (end < rest.size() && rest[end] == '[') {
        const size_t close = rest.find(']', end);
        // Without a closing bracket no colon can be trusted as a separator, so all that remains
        // becomes one name and parse_port_address reports the bracket.
        end = close == std::string_view::npos ? rest.size() : close + 1;
      } else {
        while (end < rest.size() && rest[end] != ':' && rest[end] != '?' && rest[end] != '/') ++end;
      }
      if (end + 1 < rest.size() && rest[end] == ':' && is_digit(rest[end + 1])) {
        for (++end; end < rest.size() && is_digit(rest[end]); ++end) {
        }
      }
    } else if (starts_with_text(rest, kReplayPrefix)) {
      // The prefix's own colon, and a drive letter's ("replay:C:\runs\a.cap").
      end = kReplayPrefix.size();
      // The slash after the colon tells a drive letter from a one-letter file name:
      // "replay:C:\a.cap" stays whole, while "replay:a:COM3" is two names.
      if (end + 2 < rest.size() && is_alpha(rest[end]) && rest[end + 1] == ':' &&
          (rest[end + 2] == '\\' || rest[end + 2] == '/')) {
        end += 2;
      }
    }
    // The search goes on from end, so a closing slash or options such as "?baud=9600" stay with
    // their name up to the next colon.
    const size_t colon = rest.find(':', end);
    const size_t length = colon == std::string_view::npos ? rest.size() : colon;
    // Empty pieces are dropped, so "COM1::COM2" and a trailing colon add no names, and an empty
    // list gives an empty result.
    if (length > 0) names.emplace_back(rest.substr(0, length));
    start += length + 1;
  }
  return names;
}

}  // namespace dialwise
