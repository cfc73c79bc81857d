// The real sockets on Windows: IPv4 TCP through Winsock 2, every socket switched to
// non-blocking with ioctlsocket(FIONBIO), so nothing here ever waits. A SOCKET is a
// pointer-sized number; the program's handle is a small number from a table.
#include "platform/win32/platform_services.h"

#include <winsock2.h>

#include <algorithm>
#include <map>

#include "platform/win32/handles.h"

namespace dialwise::platform::win32 {
namespace {

bool set_non_blocking(SOCKET s) {
  u_long non_blocking = 1;
  return ioctlsocket(s, FIONBIO, &non_blocking) == 0;
}

class WindowsSockets final : public Sockets {
 public:
  int open_listener(int port) override {
    if (port < 1 || port > 65535) return 0;
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return 0;

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<u_short>(port));
    // No socket option: a port that another program holds must fail here, and the
    // main loop simply tries again on its next pass.
    const bool listening =
        ::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(s, SOMAXCONN) == 0 && set_non_blocking(s);
    if (!listening) {
      ::closesocket(s);
      return 0;
    }
    return handle_for(s);
  }

  int accept(int listener) override {
    const std::optional<SOCKET> listening = sockets_.find(listener);
    if (!listening) return 0;
    const SOCKET s = ::accept(*listening, nullptr, nullptr);
    // Nothing pending (WSAEWOULDBLOCK), or a connection that died in the backlog.
    if (s == INVALID_SOCKET) return 0;
    if (!set_non_blocking(s)) {
      ::closesocket(s);
      return 0;
    }
    return handle_for(s);
  }

  Received receive(int connection, size_t max_bytes) override {
    Received received;
    const std::optional<SOCKET> s = sockets_.find(connection);
    if (!s) {
      received.ended = true;
      return received;
    }
    char buffer[16384];
    while (received.bytes.size() < max_bytes) {
      const int room = static_cast<int>(std::min(sizeof buffer, max_bytes - received.bytes.size()));
      const int got = ::recv(*s, buffer, room, 0);
      if (got > 0) {
        received.bytes.append(buffer, static_cast<size_t>(got));
        continue;
      }
      // 0: the client closed its side; WSAEWOULDBLOCK: nothing more for now; else it failed.
      received.ended = got == 0 || WSAGetLastError() != WSAEWOULDBLOCK;
      break;
    }
    return received;
  }

  long send_some(int connection, std::string_view bytes) override {
    const std::optional<SOCKET> s = sockets_.find(connection);
    if (!s) return -1;
    const int chunk = static_cast<int>(std::min<size_t>(bytes.size(), 1 << 30));
    const int put = ::send(*s, bytes.data(), chunk, 0);
    if (put >= 0) return put;
    return WSAGetLastError() == WSAEWOULDBLOCK ? 0 : -1;
  }

  void close(int handle) override {
    const std::optional<SOCKET> s = sockets_.remove(handle);
    if (const auto event = events_.find(handle); event != events_.end()) {
      WSACloseEvent(event->second);
      events_.erase(event);
    }
    if (!s) return;
    ::shutdown(*s, SD_BOTH);
    ::closesocket(*s);
  }

  // Each socket signals an event of its own. Selecting the events anew before every
  // wait records at once a condition that holds already (a connection in the backlog,
  // bytes not read, room to send), so the wait never sleeps through one.
  void add_waits(int handle, bool read, bool write, WaitSet& set) override {
    const std::optional<SOCKET> s = sockets_.find(handle);
    if (!s || (!read && !write)) return;
    auto [event, fresh] = events_.try_emplace(handle, WSA_INVALID_EVENT);
    if (fresh) event->second = WSACreateEvent();
    if (event->second == WSA_INVALID_EVENT) {
      events_.erase(event);
      return;
    }
    long wanted = FD_CLOSE;
    if (read) wanted |= FD_ACCEPT | FD_READ;
    if (write) wanted |= FD_WRITE;
    WSAResetEvent(event->second);
    if (WSAEventSelect(*s, event->second, wanted) != 0) return;
    set.add({reinterpret_cast<intptr_t>(event->second), read, write});
  }

 private:
  // The handle of a fresh socket, or 0 (socket closed) when no number is free.
  int handle_for(SOCKET s) {
    const int handle = sockets_.add(s);
    if (handle == 0) ::closesocket(s);
    return handle;
  }

  HandleTable<SOCKET> sockets_;
  std::map<int, WSAEVENT> events_;  // by handle, made on the first wait for the socket
};

}  // namespace

Sockets& win32_sockets() {
  static WindowsSockets sockets;
  return sockets;
}

bool start_winsock() {
  WSADATA data{};
  return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

}  // namespace dialwise::platform::win32
