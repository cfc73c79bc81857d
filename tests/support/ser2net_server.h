// Debian's ser2net 4 in front of a serial device, for the tests of network ports: one
// raw TCP accepter and one telnet(rfc2217) accepter on free 127.0.0.1 ports, both
// before the same device (a pseudo-terminal of the meter simulator). The test writes
// its YAML configuration, runs `ser2net -n -d -c FILE`, waits until both accepters
// listen, and always stops it. It may be stopped and started again on the same ports,
// as a server that goes away for a while.
//
// ser2net opens the device only when a client connects, and serves one client of the
// device at a time: a client of the other accepter waits until the first has gone.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace dialwise::testing {

class Ser2netServer {
 public:
  struct Options {
    std::string device;                       // the serial device, such as /dev/pts/5
    std::string device_settings = "9600n81";  // what ser2net sets the device to on open
    // Extra lines under each connection's options: ("kickolduser: true",
    // "chardelay: false").
    std::vector<std::string> connection_options;
  };

  // Writes the configuration and starts the server; running() says whether it listens.
  explicit Ser2netServer(Options options);
  ~Ser2netServer();
  Ser2netServer(const Ser2netServer&) = delete;
  Ser2netServer& operator=(const Ser2netServer&) = delete;

  // Starts it (again) on the same ports; false, with error(), when it does not listen
  // on both within 5 s.
  bool start();
  // Ends it: SIGTERM, then SIGKILL after 3 s.
  void stop();
  bool running() const { return pid_ > 0; }

  int raw_port() const { return raw_port_; }
  int rfc2217_port() const { return rfc2217_port_; }
  const std::string& config_path() const { return config_path_; }
  // Why it did not come up, with what ser2net printed.
  const std::string& error() const { return error_; }
  // Everything ser2net has printed so far.
  std::string output() const;

 private:
  Options options_;
  std::string directory_;
  std::string config_path_;
  std::string output_path_;
  int raw_port_ = 0;
  int rfc2217_port_ = 0;
  pid_t pid_ = -1;
  std::string error_;
};

// A plain TCP client on 127.0.0.1 that reads what has come within a time: what a
// program reading a network port sees.
class LoopbackStream {
 public:
  explicit LoopbackStream(int port);  // connects at once
  ~LoopbackStream();
  LoopbackStream(const LoopbackStream&) = delete;
  LoopbackStream& operator=(const LoopbackStream&) = delete;

  bool connected() const { return fd_ >= 0; }
  bool send(const std::string& bytes);
  // The bytes that arrive within timeout_ms, returned as soon as some have; empty on
  // time-out. closed() turns true when the server has closed.
  std::string receive(int timeout_ms);
  bool closed() const { return closed_; }
  void close();

 private:
  int fd_ = -1;
  bool closed_ = false;
};

// The line settings the device has now, as "9600 8N1" (empty when they cannot be
// read): what another program with the device open sees.
std::string device_line_settings(const std::string& device);

}  // namespace dialwise::testing
