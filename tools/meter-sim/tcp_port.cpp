// The listener and its one client, both non-blocking.
#include "tools/meter-sim/tcp_port.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dialwise::meter_sim {
namespace {

// Opens a listening socket on the loopback address and holds at most one accepted client beside
// it. Failures come back as text made from errno, so the text must be built right after the
// failing call. A descriptor of -1 means closed, which lets the closing methods run in any state
// and more than once.
std::string failed(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

TcpPort::~TcpPort() { close_all(); }

std::string TcpPort::open(int port) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listener_ < 0) return failed("socket");
  // A simulator started again on the same port must not wait for old connections.
  const int on = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The cast keeps 16 bits, so the caller must pass 0 to 65535.
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    return failed("binding 127.0.0.1:" + std::to_string(port));
  }
  if (listen(listener_, 4) != 0) return failed("listen");
  // Asks for the bound address, since with port 0 the number is known only now.
  socklen_t length = sizeof address;
  if (getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return failed("getsockname");
  }
  port_ = ntohs(address.sin_port);
  return {};
}

bool TcpPort::accept_client() {
  const int taken = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  // The old client is closed only after this test, so a call with nobody waiting leaves it
  // connected.
  if (taken < 0) return false;
  close_client();
  client_ = taken;
  // Replies are short lines: send each at once.
  const int on = 1;
  setsockopt(client_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return true;
}

void TcpPort::close_client() {
  if (client_ >= 0) ::close(client_);
  // Without the reset, a second close could hit an unrelated descriptor that had been given the
  // same number.
  client_ = -1;
}

void TcpPort::close_all() {
  close_client();
  if (listener_ >= 0) ::close(listener_);
  listener_ = -1;
}

}  // namespace dialwise::meter_sim
