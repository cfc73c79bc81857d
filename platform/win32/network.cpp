// The network client on Windows: a host looked up by getaddrinfo on a thread of its
// own (a name server that does not answer holds only that thread), and TCP
// connections through non-blocking Winsock sockets, each signalling an event of its
// own for the main loop's wait.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/win32/handles.h"
#include "platform/win32/platform_services.h"

namespace dialwise::platform::win32 {
namespace {

// What a failed connection or lookup is called in messages.
struct ErrorName {
  int number;
  const char* text;
};
constexpr ErrorName kErrors[] = {
    {WSAECONNREFUSED, "connection refused"},
    {WSAETIMEDOUT, "no answer (timed out)"},
    {WSAEHOSTUNREACH, "host unreachable"},
    {WSAENETUNREACH, "network unreachable"},
    {WSAECONNRESET, "connection reset"},
    {WSAEADDRNOTAVAIL, "address not available"},
    {WSAHOST_NOT_FOUND, "no such host"},
    {WSATRY_AGAIN, "the name server did not answer"},
    {WSANO_RECOVERY, "the name server failed"},
    {WSANO_DATA, "the host has no address"},
    {WSAEAFNOSUPPORT, "no address of a usable kind"},
};

std::string error_name(int number) {
  for (const ErrorName& entry : kErrors) {
    if (entry.number == number) return entry.text;
  }
  return "Winsock error " + std::to_string(number);
}

std::string address_text(const sockaddr* address, size_t size) {
  char host[NI_MAXHOST] = "";
  if (::getnameinfo(address, static_cast<socklen_t>(size), host, sizeof host, nullptr, 0,
                    NI_NUMERICHOST) != 0) {
    return "?";
  }
  return host;
}

// One lookup, shared by the program and the thread that runs it: whichever ends
// last frees it.
struct LookupJob {
  std::mutex mutex;
  LookupResult result;
};

void run_lookup(const std::shared_ptr<LookupJob>& job, const std::string& host, uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  const int status = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  LookupResult result;
  result.done = true;
  if (status != 0) {
    result.error = error_name(status);
  } else {
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
      result.addresses.push_back(
          {std::string(reinterpret_cast<const char*>(entry->ai_addr), entry->ai_addrlen),
           address_text(entry->ai_addr, entry->ai_addrlen)});
    }
    ::freeaddrinfo(found);
    if (result.addresses.empty()) result.error = "the host has no address";
  }
  const std::lock_guard<std::mutex> lock(job->mutex);
  job->result = std::move(result);
}

class WindowsNetwork final : public Network {
 public:
  int begin_lookup(const std::string& host, uint16_t port) override {
    auto job = std::make_shared<LookupJob>();
    const int id = ++last_id_;
    jobs_[id] = job;
    try {
      std::thread(run_lookup, job, host, port).detach();
    } catch (const std::system_error& failure) {
      job->result.done = true;
      job->result.error = std::string("cannot start the lookup: ") + failure.what();
    }
    return id;
  }

  LookupResult lookup_result(int id) override {
    const auto it = jobs_.find(id);
    if (it == jobs_.end()) return {true, {}, "no such lookup"};
    const std::lock_guard<std::mutex> lock(it->second->mutex);
    return it->second->result;
  }

  void end_lookup(int id) override { jobs_.erase(id); }

  int connect(const NetAddress& address, std::string& error) override {
    sockaddr_storage storage{};
    if (address.raw.size() < sizeof(ADDRESS_FAMILY) || address.raw.size() > sizeof storage) {
      error = "no address";
      return 0;
    }
    std::memcpy(&storage, address.raw.data(), address.raw.size());
    const SOCKET s = ::socket(storage.ss_family, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) {
      error = error_name(WSAGetLastError());
      return 0;
    }
    u_long non_blocking = 1;
    // A meter's command is a few bytes: each goes at once, not held back to join
    // the next.
    const BOOL on = TRUE;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    if (ioctlsocket(s, FIONBIO, &non_blocking) != 0 ||
        (::connect(s, reinterpret_cast<const sockaddr*>(&storage),
                   static_cast<int>(address.raw.size())) != 0 &&
         WSAGetLastError() != WSAEWOULDBLOCK)) {
      error = error_name(WSAGetLastError());
      ::closesocket(s);
      return 0;
    }
    const int handle = sockets_.add(s);
    if (handle == 0) {
      error = "too many connections";
      ::closesocket(s);
    }
    return handle;
  }

  ConnectState connect_state(int handle, std::string& error) override {
    const std::optional<SOCKET> s = sockets_.find(handle);
    if (!s) {
      error = "no connection";
      return ConnectState::kFailed;
    }
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(*s, &writable);
    FD_SET(*s, &failed);
    timeval now{0, 0};
    if (::select(0, nullptr, &writable, &failed, &now) == SOCKET_ERROR) {
      error = error_name(WSAGetLastError());
      return ConnectState::kFailed;
    }
    if (FD_ISSET(*s, &failed)) {
      int failure = 0;
      int size = sizeof failure;
      ::getsockopt(*s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&failure), &size);
      error = error_name(failure != 0 ? failure : WSAECONNREFUSED);
      return ConnectState::kFailed;
    }
    return FD_ISSET(*s, &writable) ? ConnectState::kConnected : ConnectState::kConnecting;
  }

  Received receive(int handle, size_t max_bytes) override {
    Received received;
    const std::optional<SOCKET> s = sockets_.find(handle);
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
        if (got < room) break;  // all there was
        continue;
      }
      // 0: the far end closed; WSAEWOULDBLOCK: nothing more for now; else it failed.
      received.ended = got == 0 || WSAGetLastError() != WSAEWOULDBLOCK;
      break;
    }
    return received;
  }

  long send_some(int handle, std::string_view bytes) override {
    const std::optional<SOCKET> s = sockets_.find(handle);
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
    if (s) ::closesocket(*s);
  }

  // Selecting the events anew before every wait records at once a condition that
  // holds already (bytes not read, a connect finished), so the wait never sleeps
  // through one.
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
    if (read) wanted |= FD_READ;
    if (write) wanted |= FD_WRITE | FD_CONNECT;
    WSAResetEvent(event->second);
    if (WSAEventSelect(*s, event->second, wanted) != 0) return;
    set.add({reinterpret_cast<intptr_t>(event->second), read, write});
  }

  // A library's socket gets an event of its own in the same way. A socket closed by
  // the library leaves its event here, to be used again by the next socket of the
  // same number.
  void add_system_socket_waits(intptr_t socket, bool read, bool write, WaitSet& set) override {
    if (socket < 0 || (!read && !write)) return;
    auto [event, fresh] = foreign_events_.try_emplace(socket, WSA_INVALID_EVENT);
    if (fresh) event->second = WSACreateEvent();
    if (event->second == WSA_INVALID_EVENT) {
      foreign_events_.erase(event);
      return;
    }
    long wanted = FD_CLOSE;
    if (read) wanted |= FD_READ;
    if (write) wanted |= FD_WRITE | FD_CONNECT;
    WSAResetEvent(event->second);
    if (WSAEventSelect(static_cast<SOCKET>(socket), event->second, wanted) != 0) return;
    set.add({reinterpret_cast<intptr_t>(event->second), read, write});
  }

 private:
  int last_id_ = 0;
  std::map<int, std::shared_ptr<LookupJob>> jobs_;
  HandleTable<SOCKET> sockets_;
  std::map<int, WSAEVENT> events_;
  std::map<intptr_t, WSAEVENT> foreign_events_;
};

}  // namespace

Network& win32_network() {
  static WindowsNetwork network;
  return network;
}

}  // namespace dialwise::platform::win32
