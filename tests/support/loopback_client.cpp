// The loopback client and port helpers for the web server tests.
#include "tests/support/loopback_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace dialwise::testing {
namespace {

// Gives tests blocking IPv4 TCP sockets: listeners that occupy or probe a port, and a client that
// connects, sends and collects a reply. The ip passed to address_of must be dotted IPv4 text. The
// client's whole state is fd_, where -1 means not connected, so after a failed connect or a
// disconnect its send and read methods return at once.
sockaddr_in address_of(const char* ip, int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, ip, &address.sin_addr);
  return address;
}

}  // namespace

int hold_port(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const sockaddr_in address = address_of("0.0.0.0", port);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(fd, 4) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int free_local_port() {
  constexpr int kFirst = 20000;
  constexpr int kCount = 12000;
  const int start = static_cast<int>(getpid() * 7919L % kCount);
  for (int i = 0; i < kCount; ++i) {
    // 37 shares no factor with 12000, so the walk tries each port from 20000 to 31999 once. With
    // process id 1000, start is 11000: 31000, 31037 and so on up to 31999, then 20036.
    const int port = kFirst + (start + i * 37) % kCount;
    const int probe = hold_port(port);
    if (probe >= 0) {
      close(probe);  // never connected to, so it leaves no waiting state behind
      return port;
    }
  }
  return 0;
}

LoopbackClient::LoopbackClient(int port) {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  const sockaddr_in address = address_of("127.0.0.1", port);
  if (connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd_);
    fd_ = -1;
  }
}

LoopbackClient::~LoopbackClient() { disconnect(); }

bool LoopbackClient::send_text(const std::string& bytes) {
  size_t sent = 0;
  while (fd_ >= 0 && sent < bytes.size()) {
    // send may take only part of the bytes, hence the loop; MSG_NOSIGNAL turns a vanished peer
    // into a false result instead of a SIGPIPE that would end the test program.
    const ssize_t put = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    sent += static_cast<size_t>(put);
  }
  return fd_ >= 0;
}

std::string LoopbackClient::read_until_closed(int timeout_ms) {
  std::string bytes;
  char buffer[65536];
  while (fd_ >= 0) {
    pollfd waiting{fd_, POLLIN, 0};
    // The timeout starts afresh on each wait, so it limits silence, not the whole read.
    const int ready = poll(&waiting, 1, timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return bytes;
}

void LoopbackClient::disconnect() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

}  // namespace dialwise::testing
