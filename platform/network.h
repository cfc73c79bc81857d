// The network as a client of a TCP server sees it (a meter behind a serial server):
// a host name looked up apart from the program, so a slow name server never holds
// the window; a connection made without waiting; and its bytes read and sent
// without waiting. Handles are small non-zero integers; 0 stands for none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/waiting.h"

namespace dialwise::platform {

// One address a host stands for, as the system connects to it.
struct NetAddress {
  std::string raw;   // the system's socket address, byte for byte
  std::string text;  // "127.0.0.1", "::1": for messages
};

struct LookupResult {
  bool done = false;
  // When done: the host's addresses in the system's order of preference, or none
  // and why ("no such host").
  std::vector<NetAddress> addresses;
  std::string error;
};

enum class ConnectState : uint8_t { kConnecting, kConnected, kFailed };

class Network {
 public:
  virtual ~Network() = default;

  // Starts looking up the host (a name, or an IPv4 or IPv6 address) for the TCP port;
  // never waits. The id is never 0.
  virtual int begin_lookup(const std::string& host, uint16_t port) = 0;
  // Where the lookup stands; done with the addresses or the reason.
  virtual LookupResult lookup_result(int id) = 0;
  // The answer is not wanted any more (a lookup that hangs may run on unseen).
  virtual void end_lookup(int id) = 0;

  // Starts a TCP connection without waiting: its handle, or 0 with `error` set.
  virtual int connect(const NetAddress& address, std::string& error) = 0;
  // Where a connection being made stands; kFailed with the reason in `error`.
  virtual ConnectState connect_state(int handle, std::string& error) = 0;

  // What has arrived, at most max_bytes, without waiting; `ended` once the far end
  // has closed or the connection failed.
  struct Received {
    std::string bytes;
    bool ended = false;
  };
  virtual Received receive(int handle, size_t max_bytes) = 0;
  // As much as the connection takes now: the bytes taken (0 when it is full), or -1
  // when it has failed.
  virtual long send_some(int handle, std::string_view bytes) = 0;
  virtual void close(int handle) = 0;
  // What wakes the main loop for the connection: bytes or its end (`read`), room to
  // send or the end of a connect (`write`).
  virtual void add_waits(int handle, bool read, bool write, WaitSet& set) = 0;
  // The same for a socket a library made and owns (its descriptor, or its SOCKET on
  // Windows): what wakes the loop when it has bytes or, with `write`, room to send.
  virtual void add_system_socket_waits(intptr_t socket, bool read, bool write, WaitSet& set) {
    if (socket >= 0 && (read || write)) set.add({socket, read, write});
  }
};

}  // namespace dialwise::platform
