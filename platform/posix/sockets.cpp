// The real sockets: IPv4 TCP through the BSD socket calls. Every socket is
// non-blocking, so nothing here ever waits. A handle is the descriptor plus one, which
// keeps 0 free to mean "none" and must fit in 16 bits.
#include "platform/posix/platform_services.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/posix/handles.h"

namespace dialwise::platform::posix {
namespace {

// The handle of a fresh socket, or 0 (socket closed) when it cannot be one: the
// listener's handle lives in a 16-bit field.
int socket_handle(int fd) {
  const int handle = handle_for(fd);
  if (handle > kLargest16BitHandle) {
    ::close(fd);
    return 0;
  }
  return handle;
}

class PosixSockets final : public Sockets {
 public:
  int open_listener(int port) override {
    if (port < 1 || port > 65535) return 0;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<uint16_t>(port));
    // No address reuse: a port that another program holds must fail here, and the
    // main loop simply tries again on its next pass.
    const bool listening =
        ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(fd, SOMAXCONN) == 0 && set_non_blocking(fd);
    if (!listening) {
      ::close(fd);
      return 0;
    }
    return socket_handle(fd);
  }

  int accept(int listener) override {
    const int listener_fd = descriptor_of(listener);
    if (listener_fd < 0) return 0;
    int fd;
    do {
      fd = ::accept4(listener_fd, nullptr, nullptr, SOCK_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    // Nothing pending (EAGAIN), or a connection that died in the backlog: none.
    return socket_handle(fd);
  }

  Received receive(int connection, size_t max_bytes) override {
    Received received;
    const int fd = descriptor_of(connection);
    if (fd < 0) {
      received.ended = true;
      return received;
    }
    char buffer[16384];
    while (received.bytes.size() < max_bytes) {
      const size_t room = std::min(sizeof buffer, max_bytes - received.bytes.size());
      const ssize_t got = ::recv(fd, buffer, room, MSG_DONTWAIT);
      if (got > 0) {
        received.bytes.append(buffer, static_cast<size_t>(got));
      } else if (got < 0 && errno == EINTR) {
        continue;
      } else {
        // 0: the client closed its side; EAGAIN: nothing more for now; else it failed.
        received.ended = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
      }
    }
    return received;
  }

  long send_some(int connection, std::string_view bytes) override {
    const int fd = descriptor_of(connection);
    if (fd < 0) return -1;
    for (;;) {
      const ssize_t put = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (put >= 0) return static_cast<long>(put);
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
  }

  void add_waits(int handle, bool read, bool write, WaitSet& set) override {
    const int fd = descriptor_of(handle);
    if (fd >= 0) set.add({fd, read, write});
  }

  void close(int handle) override {
    const int fd = descriptor_of(handle);
    if (fd < 0) return;
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
  }

 private:
  static bool set_non_blocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
  }
};

}  // namespace

Sockets& posix_sockets() {
  static PosixSockets sockets;
  return sockets;
}

}  // namespace dialwise::platform::posix
