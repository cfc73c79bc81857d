// A plain blocking TCP client on 127.0.0.1 for the loopback tests of the web server,
// and a way to find a port that nothing listens on.
#pragma once

#include <string>

namespace dialwise::testing {

// A port in 20000..32767 (it must fit the server's 16-bit port field) that nothing
// holds right now. Starts from the process id so parallel test programs spread out.
int free_local_port();

// A TCP socket bound and listening on the port, as another program holding it would
// be; -1 on failure.
int hold_port(int port);

class LoopbackClient {
 public:
  explicit LoopbackClient(int port);  // connects at once
  ~LoopbackClient();
  LoopbackClient(const LoopbackClient&) = delete;
  LoopbackClient& operator=(const LoopbackClient&) = delete;

  bool connected() const { return fd_ >= 0; }
  bool send_text(const std::string& bytes);
  // Everything until the server closes, or until timeout_ms pass without a byte.
  std::string read_until_closed(int timeout_ms = 5000);
  // Closes at once (the server's next sends find the peer gone).
  void disconnect();

 private:
  int fd_ = -1;
};

}  // namespace dialwise::testing
