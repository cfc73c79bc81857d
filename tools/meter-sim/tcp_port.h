// The simulator's LAN end: a TCP listener on 127.0.0.1, as a meter's raw SCPI socket
// (port 5025 and the like), with one client at a time. A new client takes the place
// of the old one, as a program that reconnects after its connection went dead.
#pragma once

#include <string>

namespace dialwise::meter_sim {

class TcpPort {
 public:
  TcpPort() = default;
  ~TcpPort();
  TcpPort(const TcpPort&) = delete;
  TcpPort& operator=(const TcpPort&) = delete;

  // Listens on 127.0.0.1:port (0: a free port the system picks). Empty on success,
  // else what failed.
  std::string open(int port);
  int listener() const { return listener_; }
  // The port listened on.
  int port() const { return port_; }
  // The client's socket, -1 while there is none.
  int client() const { return client_; }
  // Takes a waiting connection (non-blocking), closing the client before it; true
  // when one was taken.
  bool accept_client();
  void close_client();
  // Closes everything: the program sees its connection end.
  void close_all();

 private:
  int listener_ = -1;
  int client_ = -1;
  int port_ = 0;
};

}  // namespace dialwise::meter_sim
