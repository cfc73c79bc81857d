// The network client on Linux: a host looked up by getaddrinfo on a thread of its own
// (a name server that does not answer holds only that thread), and TCP connections
// through non-blocking BSD sockets. A handle is the descriptor plus one.
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/posix/handles.h"
#include "platform/posix/platform_services.h"

namespace dialwise::platform::posix {
namespace {

// What a failed connection or lookup is called in messages.
struct ErrorName {
  int number;
  const char* text;
};
constexpr ErrorName kConnectErrors[] = {
    {ECONNREFUSED, "connection refused"}, {ETIMEDOUT, "no answer (timed out)"},
    {EHOSTUNREACH, "host unreachable"},   {ENETUNREACH, "network unreachable"},
    {ECONNRESET, "connection reset"},     {EADDRNOTAVAIL, "address not available"},
};
constexpr ErrorName kLookupErrors[] = {
    {EAI_NONAME, "no such host"},
    {EAI_AGAIN, "the name server did not answer"},
    {EAI_FAIL, "the name server failed"},
    {EAI_NODATA, "the host has no address"},
    {EAI_FAMILY, "no address of a usable kind"},
};

std::string error_name(const ErrorName* table, size_t size, int number, const char* fallback) {
  for (size_t i = 0; i < size; ++i) {
    if (table[i].number == number) return table[i].text;
  }
  return fallback;
}

// The system's own text stands in for any errno the table lacks, so a failed connection still gets
// a reason.
std::string connect_error(int number) {
  return error_name(kConnectErrors, std::size(kConnectErrors), number, std::strerror(number));
}

// NI_NUMERICHOST turns the bytes into digits without asking a name server, so this adds no second
// wait to a lookup. Any family but AF_INET6 is measured as an IPv4 address.
std::string address_text(const sockaddr* address) {
  char host[NI_MAXHOST] = "";
  if (::getnameinfo(address,
                    address->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in),
                    host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0) {
    return "?";
  }
  return host;
}

// One lookup, shared by the program and the thread that runs it: whichever ends
// last frees it.
struct LookupJob {
  std::mutex mutex;
  // Guarded by the mutex once the thread has started.
  LookupResult result;
};

// Runs on the detached thread. Its share of the job keeps the result's place alive even when
// end_lookup has already dropped the program's share.
void run_lookup(const std::shared_ptr<LookupJob>& job, const std::string& host, uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type, getaddrinfo would list each address once for every kind of socket.
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  // This call may block for long, so the job's mutex is not held here; otherwise lookup_result
  // would wait along with it.
  const int status = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  LookupResult result;
  result.done = true;
  if (status != 0) {
    // EAI_SYSTEM says only that the reason is in errno, so errno is read before another call can
    // change it.
    result.error = status == EAI_SYSTEM ? std::string(std::strerror(errno))
                                        : error_name(kLookupErrors, std::size(kLookupErrors),
                                                     status, ::gai_strerror(status));
  } else {
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
      // The bytes are copied because freeaddrinfo releases the whole list below.
      result.addresses.push_back(
          {std::string(reinterpret_cast<const char*>(entry->ai_addr), entry->ai_addrlen),
           address_text(entry->ai_addr)});
    }
    ::freeaddrinfo(found);
    if (result.addresses.empty()) result.error = "the host has no address";
  }
  // The finished result goes in as one step under the lock: a reader sees either the untouched job
  // with done false, or the complete answer.
  const std::lock_guard<std::mutex> lock(job->mutex);
  job->result = std::move(result);
}

class PosixNetwork final : public Network {
 public:
  int begin_lookup(const std::string& host, uint16_t port) override {
    auto job = std::make_shared<LookupJob>();
    // Counting up before use makes the first id 1, which keeps 0 free.
    const int id = ++last_id_;
    jobs_[id] = job;
    try {
      std::thread(run_lookup, job, host, port).detach();
    } catch (const std::system_error& failure) {
      // No lock is needed: the thread did not start, so nobody else holds the job. The caller
      // learns of the failure through lookup_result, like any other.
      job->result.done = true;
      job->result.error = std::string("cannot start the lookup: ") + failure.what();
    }
    return id;
  }

  LookupResult lookup_result(int id) override {
    const auto it = jobs_.find(id);
    // An unknown or ended id reads as done with an error, so a caller that polls until done does
    // not wait forever.
    if (it == jobs_.end()) return {true, {}, "no such lookup"};
    const std::lock_guard<std::mutex> lock(it->second->mutex);
    return it->second->result;
  }

  void end_lookup(int id) override { jobs_.erase(id); }

  int connect(const NetAddress& address, std::string& error) override {
    if (address.raw.size() < sizeof(sa_family_t)) {
      error = "no address";
      return 0;
    }
    sockaddr_storage storage{};
    // The string's bytes need not be aligned for a socket address, so they are copied into storage
    // that is.
    std::memcpy(&storage, address.raw.data(), std::min(address.raw.size(), sizeof storage));
    const int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      error = std::strerror(errno);
      return 0;
    }
    // A meter's command is a few bytes: each goes at once, not held back to join
    // the next.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // A non-blocking connect normally reports EINPROGRESS; that counts as started, and
    // connect_state tells the outcome later.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&storage),
                  static_cast<socklen_t>(address.raw.size())) != 0 &&
        errno != EINPROGRESS) {
      // Taken before close, which may overwrite errno.
      error = connect_error(errno);
      ::close(fd);
      return 0;
    }
    return handle_for(fd);
  }

  ConnectState connect_state(int handle, std::string& error) override {
    const int fd = descriptor_of(handle);
    // A socket becomes writable when its connect settles, whether it succeeded or failed; the zero
    // timeout makes this a mere look. SO_ERROR then tells the two apart.
    pollfd watch{fd, POLLOUT, 0};
    const int ready = ::poll(&watch, 1, 0);
    if (ready == 0) return ConnectState::kConnecting;
    int failure = 0;
    socklen_t size = sizeof failure;
    if (ready < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &size) != 0) failure = errno;
    if (failure == 0) return ConnectState::kConnected;
    error = connect_error(failure);
    return ConnectState::kFailed;
  }

  // Bytes and `ended` can come back together, so the caller must use the bytes before acting on
  // the end.
  Received receive(int handle, size_t max_bytes) override {
    Received received;
    const int fd = descriptor_of(handle);
    char buffer[16384];
    while (received.bytes.size() < max_bytes) {
      // With max_bytes 20000, the first read asks for 16384 bytes and the second for at most 3616.
      const size_t room = std::min(sizeof buffer, max_bytes - received.bytes.size());
      const ssize_t got = ::recv(fd, buffer, room, MSG_DONTWAIT);
      if (got > 0) {
        received.bytes.append(buffer, static_cast<size_t>(got));
        // A short read means the socket is drained for now; if the far end has closed, the next
        // call finds that out.
        if (static_cast<size_t>(got) < room) break;  // all there was
      } else if (got < 0 && errno == EINTR) {
        continue;
      } else {
        // 0: the far end closed; EAGAIN: nothing more for now; else it failed.
        received.ended = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
      }
    }
    return received;
  }

  // May take only part: if 3 of 8 bytes are accepted it returns 3, and the caller must offer the
  // other 5 again.
  long send_some(int handle, std::string_view bytes) override {
    const int fd = descriptor_of(handle);
    for (;;) {
      // MSG_NOSIGNAL: a server that has gone must not end the program by SIGPIPE.
      const ssize_t put = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (put >= 0) return static_cast<long>(put);
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
  }

  void close(int handle) override {
    const int fd = descriptor_of(handle);
    if (fd < 0) return;
    ::close(fd);
  }

  void add_waits(int handle, bool read, bool write, WaitSet& set) override {
    const int fd = descriptor_of(handle);
    if (fd >= 0 && (read || write)) set.add({fd, read, write});
  }

 private:
  int last_id_ = 0;
  // No mutex guards the map, as the lookup threads touch only their own job; calls on this object
  // must therefore come from one thread at a time.
  std::map<int, std::shared_ptr<LookupJob>> jobs_;
};

}  // namespace

Network& posix_network() {
  static PosixNetwork network;
  return network;
}

}  // namespace dialwise::platform::posix
