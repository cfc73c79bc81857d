// The fake sockets: a scripted listener, a queue of waiting connections, and a record
// of every call.
#include "tests/support/fake_sockets.h"

#include <algorithm>

#include "platform/services.h"

namespace dialwise::testing {

// Listeners and connections draw their handles from one counter that starts at 1, which leaves 0
// to mean a failed open or nobody waiting. connect() queues a client, accept() hands the queue out
// oldest first, and receive() and send_some() then work on that handle's entry in connections.
int FakeSockets::open_listener(int port) {
  calls.push_back("open " + std::to_string(port));
  opened_ports.push_back(port);
  // A scripted result is returned as it stands and uses up no handle.
  if (!open_results.empty()) {
    const int result = open_results.front();
    open_results.pop_front();
    return result;
  }
  return next_handle_++;
}

int FakeSockets::connect(const std::string& request) {
  const int handle = next_handle_++;
  connections[handle].request = request;
  pending_.push_back(handle);
  return handle;
}

int FakeSockets::accept(int listener) {
  calls.push_back("accept " + std::to_string(listener));
  if (pending_.empty()) return 0;
  const int handle = pending_.front();
  pending_.pop_front();
  return handle;
}

platform::Sockets::Received FakeSockets::receive(int connection, size_t max_bytes) {
  calls.push_back("receive " + std::to_string(connection));
  Connection& c = connections[connection];
  if (c.reads++ == 0) c.read_at_ms = platform::clock().monotonic_ms();
  Received received;
  received.bytes = c.request.substr(0, max_bytes);
  c.request.erase(0, received.bytes.size());
  // With 6 bytes sent, the client closed and max_bytes 4, the first call gives 4 and no end, the
  // second 2 and the end.
  received.ended = c.client_closed && c.request.empty();
  return received;
}

long FakeSockets::send_some(int connection, std::string_view bytes) {
  calls.push_back("send " + std::to_string(connection));
  Connection& c = connections[connection];
  if (c.failed) return -1;
  size_t taken = bytes.size();
  // With room for 5, a send of 8 takes 5 and the next one returns 0; a negative room is never
  // reduced.
  if (c.send_room >= 0) {
    taken = std::min(taken, static_cast<size_t>(c.send_room));
    c.send_room -= static_cast<long>(taken);
  }
  c.written.append(bytes.substr(0, taken));
  return static_cast<long>(taken);
}

void FakeSockets::close(int handle) {
  calls.push_back("close " + std::to_string(handle));
  closed.push_back(handle);
  // find() rather than [], so closing a listener adds no connection; a closed connection's entry
  // stays for the test to inspect.
  auto it = connections.find(handle);
  if (it != connections.end()) it->second.closed = true;
}

}  // namespace dialwise::testing

namespace dialwise::testing {

void FakeSockets::add_waits(int handle, bool read, bool write, platform::WaitSet& set) {
  if (read) waits.push_back("read " + std::to_string(handle));
  if (write) waits.push_back("write " + std::to_string(handle));
  set.add({handle, read, write});
}

}  // namespace dialwise::testing
