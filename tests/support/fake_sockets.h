// Sockets for tests: listener opens follow a script, connections wait with the bytes
// their client sent, and every call is recorded (what was written, what was closed).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/sockets.h"

namespace dialwise::testing {

class FakeSockets final : public platform::Sockets {
 public:
  struct Connection {
    std::string request;         // what the client sent, handed out by receive
    bool client_closed = false;  // receive reports the end once the request is taken
    long send_room = -1;  // bytes send_some takes in all before it reports a full buffer; -1: any
    bool failed = false;  // send_some reports a failed connection
    std::string written;  // everything send_some took
    int reads = 0;
    int64_t read_at_ms = -1;  // the clock's monotonic time at the first read
    bool closed = false;
  };

  int open_listener(int port) override;
  int accept(int listener) override;
  Received receive(int connection, size_t max_bytes) override;
  long send_some(int connection, std::string_view bytes) override;
  void close(int handle) override;
  // Records what the loop would wake for: "read 2", "write 3", "read 1" for a listener.
  void add_waits(int handle, bool read, bool write, platform::WaitSet& set) override;

  // A client connects and sends the bytes; returns the handle its connection gets.
  int connect(const std::string& request);
  // More bytes from a client that is already connected.
  void send_more(int connection, const std::string& bytes) {
    connections[connection].request += bytes;
  }

  // Results of the coming listener opens (0 = failure); once used up, opens succeed.
  std::deque<int> open_results;
  std::vector<int> opened_ports;          // every open attempt, in order
  std::map<int, Connection> connections;  // by handle
  std::vector<int> closed;                // handles in the order they were closed
  std::vector<std::string> calls;         // "open 8080", "accept 1", "receive 2", ...
  std::vector<std::string> waits;         // what the last add_waits calls asked for

 private:
  int next_handle_ = 1;
  std::deque<int> pending_;
};

}  // namespace dialwise::testing
