// Port names: devices, socket://, rfc2217://, scpi:// and replay: with their
// hosts, ports and options, and a clear error for each wrong name.
#include "meter/port_address.h"

#include <gtest/gtest.h>

namespace dialwise {
namespace {

// Port names go into parse_port_address as text, and the tests compare what comes back: kind,
// path, host, port and options for a good name, the error text for a wrong one. Most checks run
// over tables, with the input streamed into the message so that a failing row can be found. Two
// tests also go the other way: what host_and_port and frame_text write is built into a port name
// and parsed again, so writer and parser have to change together. split_port_list is checked
// apart, on lists whose names contain colons themselves. The tests share no state and can run in
// any order.
struct AddressCase {
  std::string name;
  PortKind kind;
  // The device name or the capture file. It stays empty for the network kinds, which fill host and
  // port instead.
  std::string path;
  // The host as it is used, not as it is typed: brackets are gone and an escaped zone is decoded,
  // so [fe80::1%25eth0] is expected as fe80::1%eth0.
  std::string host;
  // 0 stands for a kind that has no port. A name cannot ask for it, since port 0 is refused as out
  // of range.
  uint16_t port;
};

TEST(PortAddress, KindsHostsAndPorts) {
  const AddressCase cases[] = {
      // names without "://" are the device name, as typed
      {"COM3", PortKind::kDevice, "COM3", "", 0},
      {"com12", PortKind::kDevice, "com12", "", 0},
      {"/dev/ttyUSB0", PortKind::kDevice, "/dev/ttyUSB0", "", 0},
      {"/dev/serial/by-id/usb-FTDI_FT232R-if00-port0", PortKind::kDevice,
       "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0", "", 0},
      {"\\\\.\\COM10", PortKind::kDevice, "\\\\.\\COM10", "", 0},
      {"/tmp/odd://name", PortKind::kDevice, "/tmp/odd://name", "", 0},
      // hosts: names, IPv4 and IPv6 literals
      {"socket://bench-pc:3000", PortKind::kSocket, "", "bench-pc", 3000},
      {"socket://192.168.1.20:4001", PortKind::kSocket, "", "192.168.1.20", 4001},
      {"socket://[::1]:3000", PortKind::kSocket, "", "::1", 3000},
      {"socket://[fe80::1%25eth0]:3000", PortKind::kSocket, "", "fe80::1%eth0", 3000},
      {"socket://[::ffff:10.0.0.1]:7", PortKind::kSocket, "", "::ffff:10.0.0.1", 7},
      {"socket://lab.example.org.:65535/", PortKind::kSocket, "", "lab.example.org.", 65535},
      {"SOCKET://host_1:1", PortKind::kSocket, "", "host_1", 1},
      {"rfc2217://nport-5110:4001", PortKind::kRfc2217, "", "nport-5110", 4001},
      {"rfc2217://[2001:db8::7]:2217", PortKind::kRfc2217, "", "2001:db8::7", 2217},
      // a LAN meter's SCPI port unless another is given
      {"scpi://dmm34461", PortKind::kScpi, "", "dmm34461", 5025},
      {"scpi://[::1]", PortKind::kScpi, "", "::1", 5025},
      {"scpi://10.1.2.3:5555", PortKind::kScpi, "", "10.1.2.3", 5555},
      // recorded runs
      {"replay:run.cap", PortKind::kReplay, "run.cap", "", 0},
      {"replay:/home/lab/runs/fault 3.cap", PortKind::kReplay, "/home/lab/runs/fault 3.cap", "", 0},
      {"REPLAY:C:\\runs\\a.cap", PortKind::kReplay, "C:\\runs\\a.cap", "", 0},
  };
  for (const AddressCase& c : cases) {
    const PortAddress address = parse_port_address(c.name);
    // An empty error is the sign of success, so this comes before the fields.
    EXPECT_EQ(address.error, "") << c.name;
    EXPECT_EQ(address.kind, c.kind) << c.name;
    EXPECT_EQ(address.path, c.path) << c.name;
    EXPECT_EQ(address.host, c.host) << c.name;
    EXPECT_EQ(address.port, c.port) << c.name;
  }
}

TEST(PortAddress, OptionsOnEveryKindThatTakesThem) {
  PortAddress a = parse_port_address("COM3?baud=115200&format=8N1&handshake=dtrdsr");
  // ASSERT ends the test here, because the fields of a refused name would only add misleading
  // failures.
  ASSERT_EQ(a.error, "");
  EXPECT_EQ(a.path, "COM3");
  // Starts from the defaults and changes only baud and flow. format=8N1 needs no line here because
  // it equals the default frame.
  LineSettings expected;
  expected.baud = 115200;
  expected.flow = FlowControl::kDtrDsr;
  // applied_to lays the given options over a base, here the defaults, so the comparison covers the
  // merged result and not just the parsed options.
  EXPECT_EQ(a.line.applied_to(LineSettings{}), expected);

  // Keys and values are accepted in either case: "7e1.5" means even parity, and HANDSHAKE=XonXoff
  // works like its lower-case form.
  a = parse_port_address("/dev/ttyUSB0?format=7e1.5&HANDSHAKE=XonXoff");
  ASSERT_EQ(a.error, "");
  EXPECT_EQ(a.path, "/dev/ttyUSB0");
  EXPECT_EQ(a.line.data_bits, 7);
  EXPECT_EQ(a.line.parity, Parity::kEven);
  EXPECT_EQ(a.line.stop_bits, StopBits::kOneAndHalf);
  EXPECT_EQ(a.line.flow, FlowControl::kXonXoff);
  // An option that was not given stays without a value, so it can be told apart from one typed
  // with the default value.
  EXPECT_FALSE(a.line.baud.has_value());

  // pyserial's rfc2217 options, flags bare or with a truth value
  a = parse_port_address(
      "rfc2217://h:1?ign_set_control&poll_modem=off&timeout=0.5&logging=debug"
      "&format=8S2");
  ASSERT_EQ(a.error, "");
  // The bare flag counts as true; poll_modem=off shows the written-out form.
  EXPECT_TRUE(a.ignore_set_control);
  EXPECT_FALSE(a.poll_modem);
  // 0.5 has an exact binary form, so plain equality is sound for this double.
  EXPECT_EQ(a.timeout_s, 0.5);
  EXPECT_EQ(a.line.parity, Parity::kSpace);
  EXPECT_EQ(a.line.stop_bits, StopBits::kTwo);

  // The "/" between the port and the "?" is accepted, as in an ordinary URL.
  a = parse_port_address("socket://h:1/?logging=info");
  EXPECT_EQ(a.error, "");

  struct SpeedCase {
    std::string name;
    double speed;
  };
  // Without speed= the factor is 1. A speed of 0 is a valid value and not "unset", and ".25" needs
  // no leading zero.
  for (const SpeedCase& c :
       {SpeedCase{"replay:a.cap", 1}, SpeedCase{"replay:a.cap?speed=0", 0},
        SpeedCase{"replay:a.cap?speed=2.5", 2.5}, SpeedCase{"replay:a.cap?speed=.25", 0.25}}) {
    a = parse_port_address(c.name);
    EXPECT_EQ(a.error, "") << c.name;
    EXPECT_EQ(a.path, "a.cap") << c.name;
    EXPECT_DOUBLE_EQ(a.speed, c.speed) << c.name;
  }
}

struct ErrorCase {
  std::string name;
  // The whole message is compared, so rewording one in the parser means changing its rows here.
  std::string error;
};

TEST(PortAddress, WrongNamesSayWhatIsWrong) {
  const ErrorCase cases[] = {
      {"", "no port named before the \"?\""},
      {"?baud=9600", "no port named before the \"?\""},
      {"tcp://h:1",
       "unknown kind of port \"tcp://\" (socket://, rfc2217://, scpi:// and replay: are known)"},
      {"socket://", "no host: the form is socket://HOST:PORT"},
      {"socket://:3000", "no host: the form is socket://HOST:PORT"},
      {"socket://bench", "no port: the form is socket://HOST:PORT"},
      {"rfc2217://bench:0", "the port must be a number from 1 to 65535, not \"0\""},
      {"socket://bench:65536", "the port must be a number from 1 to 65535, not \"65536\""},
      {"socket://bench:http", "the port must be a number from 1 to 65535, not \"http\""},
      {"socket://bench:3000/x", "unexpected \"/x\" after the port: the form is socket://HOST:PORT"},
      {"socket://me@bench:3000", "a user name has no place here: the form is socket://HOST:PORT"},
      {"socket://::1:3000", "an IPv6 address goes in brackets, such as [::1]:3000"},
      {"socket://[::1:3000", "the \"[\" of an IPv6 address is not closed"},
      {"socket://[1::2::3]:3000", "\"1::2::3\" is not an IPv6 address"},
      {"socket://[::1]x", "unexpected \"x\" after the host: the form is socket://HOST:PORT"},
      {"socket://[fe80::1%]:3", "\"fe80::1%\" has no usable zone after \"%\""},
      {"socket://300.1.1.1:3000", "\"300.1.1.1\" is not an IPv4 address"},
      {"socket://10.1.1:3000", "\"10.1.1\" is not an IPv4 address"},
      {"socket://bad!name:3000", "\"bad!name\" is not a host name"},
      {"scpi://", "no host: the form is scpi://HOST[:PORT]"},
      {"replay:", "replay: needs a capture file, such as replay:run.cap"},
      // options
      {"COM3?", "nothing follows the \"?\" (options are key=value joined by \"&\")"},
      {"COM3?baud=9600&&format=8N1", "an empty option (options are key=value joined by \"&\")"},
      {"COM3?speed=2",
       "speed= does not apply to a serial port (it takes: baud, format, handshake)"},
      {"COM3?bogus=1", "unknown option \"bogus\" (a serial port takes: baud, format, handshake)"},
      {"COM3?baud", "baud needs a value (baud=...)"},
      {"COM3?baud=9600&baud=19200", "baud= is given twice"},
      {"COM3?baud=0", "baud wants a whole number from 1 to 4000000, not \"0\""},
      {"COM3?baud=96OO", "baud wants a whole number from 1 to 4000000, not \"96OO\""},
      {"COM3?baud=-9600", "baud wants a whole number from 1 to 4000000, not \"-9600\""},
      {"COM3?format=9N1",
       "format wants data bits 5 to 8, parity N, E, O, M or S and stop bits 1, "
       "1.5 or 2, such as 8N1, not \"9N1\""},
      {"COM3?format=8X1",
       "format wants data bits 5 to 8, parity N, E, O, M or S and stop bits 1, "
       "1.5 or 2, such as 8N1, not \"8X1\""},
      {"COM3?format=8N3",
       "format wants data bits 5 to 8, parity N, E, O, M or S and stop bits 1, "
       "1.5 or 2, such as 8N1, not \"8N3\""},
      {"COM3?handshake=rts", "handshake wants none, rtscts, dtrdsr or xonxoff, not \"rts\""},
      {"socket://h:1?baud=9600",
       "baud= does not apply to socket://: the line settings belong to the far end"},
      {"scpi://h?format=8N1",
       "format= does not apply to scpi://: the line settings belong to the far end"},
      {"replay:a.cap?handshake=none",
       "handshake= does not apply to replay:: a recorded run has no line"},
      {"replay:a.cap?speed=-1",
       "speed wants a number from 0 (as fast as the program takes it) to "
       "1000, not \"-1\""},
      {"replay:a.cap?speed=1e3",
       "speed wants a number from 0 (as fast as the program takes it) to "
       "1000, not \"1e3\""},
      {"replay:a.cap?speed=1.2.3",
       "speed wants a number from 0 (as fast as the program takes it) to "
       "1000, not \"1.2.3\""},
      {"rfc2217://h:1?timeout=0", "timeout wants seconds above 0, at most 600, not \"0\""},
      {"rfc2217://h:1?ign_set_control=maybe",
       "ign_set_control wants no value, or one of 1, 0, true, "
       "false, yes, no, on, off, not \"maybe\""},
      {"rfc2217://h:1?logging=loud", "logging wants debug, info, warning or error, not \"loud\""},
      {"socket://h:1?timeout=3", "timeout= does not apply to socket:// (it takes: logging)"},
  };
  for (const ErrorCase& c : cases) {
    // Only the error is checked; these tests promise nothing about the other fields of a refused
    // name.
    EXPECT_EQ(parse_port_address(c.name).error, c.error) << c.name;
  }
}

TEST(PortAddress, HostAndPortAsAUrlWritesThem) {
  EXPECT_EQ(host_and_port("bench", 3000), "bench:3000");
  EXPECT_EQ(host_and_port("10.0.0.2", 7), "10.0.0.2:7");
  // The brackets keep the colons of the address apart from the one before the port.
  EXPECT_EQ(host_and_port("::1", 3000), "[::1]:3000");
  // What it writes reads back as the same host and port.
  for (const std::string host : {"bench", "::1", "fe80::1%eth0", "127.0.0.1"}) {
    const PortAddress address = parse_port_address("socket://" + host_and_port(host, 4001));
    EXPECT_EQ(address.error, "") << host;
    EXPECT_EQ(address.host, host);
    EXPECT_EQ(address.port, 4001);
  }
}

TEST(PortList, UrlColonsDoNotSeparate) {
  struct ListCase {
    std::string list;
    // The expected parts in list order, with empty ones dropped: "::/dev/pts/1:" yields a single
    // name.
    std::vector<std::string> names;
  };
  const ListCase cases[] = {
      {"/dev/pts/1:/dev/pts/2", {"/dev/pts/1", "/dev/pts/2"}},
      {"::/dev/pts/1:", {"/dev/pts/1"}},
      {"socket://bench:3000:/dev/ttyUSB0", {"socket://bench:3000", "/dev/ttyUSB0"}},
      {"rfc2217://[::1]:4001?timeout=1:scpi://dmm",
       {"rfc2217://[::1]:4001?timeout=1", "scpi://dmm"}},
      {"scpi://dmm:scpi://[fe80::2%eth0]:5025", {"scpi://dmm", "scpi://[fe80::2%eth0]:5025"}},
      {"replay:/tmp/a.cap:COM3", {"replay:/tmp/a.cap", "COM3"}},
      {"replay:C:\\runs\\a.cap?speed=0:COM4", {"replay:C:\\runs\\a.cap?speed=0", "COM4"}},
      {"COM3?baud=19200&format=7E1:COM4", {"COM3?baud=19200&format=7E1", "COM4"}},
  };
  for (const ListCase& c : cases) EXPECT_EQ(split_port_list(c.list), c.names) << c.list;
}

TEST(LineSettingsText, FrameAndSpeed) {
  LineSettings settings;
  // Pins the defaults that the option test above builds on.
  EXPECT_EQ(line_settings_text(settings), "9600 8N1");
  settings.baud = 115200;
  settings.data_bits = 7;
  settings.parity = Parity::kEven;
  settings.stop_bits = StopBits::kOneAndHalf;
  EXPECT_EQ(line_settings_text(settings), "115200 7E1.5");
  // The frame text reads back through format=.
  for (Parity parity :
       {Parity::kNone, Parity::kOdd, Parity::kEven, Parity::kMark, Parity::kSpace}) {
    // Five parities times three stop lengths give 15 frames. The data bits keep the 7 set above,
    // so the first text is "7N1".
    for (StopBits stop : {StopBits::kOne, StopBits::kOneAndHalf, StopBits::kTwo}) {
      settings.parity = parity;
      settings.stop_bits = stop;
      // frame_text leaves out the baud rate, which format= would not accept.
      const PortAddress address = parse_port_address("COM1?format=" + frame_text(settings));
      ASSERT_EQ(address.error, "") << frame_text(settings);
      EXPECT_EQ(address.line.parity, parity);
      EXPECT_EQ(address.line.stop_bits, stop);
    }
  }
}

}  // namespace
}  // namespace dialwise
