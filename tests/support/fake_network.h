// The network client for tests. FakeNetwork: hosts and servers as the test scripts
// them (a lookup that answers, fails or never ends; a connection that is made,
// refused or never answered; the server's bytes), and everything the program sent.
// SlowLookups: the system's own network, but every lookup takes a while first, as
// behind a name server that does not answer.
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/network.h"

namespace dialwise::testing {

class FakeNetwork final : public platform::Network {
 public:
  struct Host {
    Host() = default;
    explicit Host(std::vector<std::string> texts) : addresses(std::move(texts)) {}
    static Host hanging() {
      Host host;
      host.hangs = true;
      return host;
    }
    std::vector<std::string> addresses;  // their texts ("127.0.0.1")
    std::string error = "no such host";  // when there is no address
    bool hangs = false;                  // the lookup never ends
  };
  struct Server {
    platform::ConnectState outcome = platform::ConnectState::kConnected;
    std::string error;  // with kFailed
  };
  struct Connection {
    std::string address;
    platform::ConnectState state = platform::ConnectState::kConnecting;
    std::string error;
    std::string from_server;  // handed out by the next receive
    bool server_closed = false;
    std::string sent;
    bool closed = false;
  };

  int begin_lookup(const std::string& host, uint16_t port) override {
    looked_up.push_back(host + " " + std::to_string(port));
    lookup_hosts.push_back(host);
    return static_cast<int>(lookup_hosts.size());
  }
  platform::LookupResult lookup_result(int id) override {
    const auto it = hosts.find(lookup_hosts.at(static_cast<size_t>(id) - 1));
    if (it == hosts.end()) return {true, {}, "no such host"};
    if (it->second.hangs) return {};
    platform::LookupResult result{true, {}, {}};
    for (const std::string& address : it->second.addresses)
      result.addresses.push_back({address, address});
    if (result.addresses.empty()) result.error = it->second.error;
    return result;
  }
  void end_lookup(int id) override { ended_lookups.push_back(id); }

  int connect(const platform::NetAddress& address, std::string& error) override {
    const auto it = servers.find(address.text);
    if (it != servers.end() && it->second.outcome == platform::ConnectState::kFailed &&
        immediate_failures) {
      error = it->second.error;
      return 0;
    }
    Connection made;
    made.address = address.text;
    connections.push_back(made);
    return static_cast<int>(connections.size());
  }
  platform::ConnectState connect_state(int handle, std::string& error) override {
    Connection& c = connection(handle);
    const auto it = servers.find(c.address);
    if (it != servers.end()) {
      c.state = it->second.outcome;
      c.error = it->second.error;
    } else {
      c.state = platform::ConnectState::kFailed;
      c.error = "connection refused";
    }
    error = c.error;
    return c.state;
  }
  Received receive(int handle, size_t max_bytes) override {
    Connection& c = connection(handle);
    Received received;
    received.bytes = c.from_server.substr(0, max_bytes);
    c.from_server.erase(0, received.bytes.size());
    received.ended = c.server_closed && c.from_server.empty();
    return received;
  }
  long send_some(int handle, std::string_view bytes) override {
    Connection& c = connection(handle);
    if (c.server_closed) return -1;
    c.sent += bytes;
    return static_cast<long>(bytes.size());
  }
  void close(int handle) override { connection(handle).closed = true; }
  void add_waits(int handle, bool read, bool write, platform::WaitSet& set) override {
    set.add({handle, read, write});
  }

  Connection& connection(int handle) { return connections.at(static_cast<size_t>(handle) - 1); }
  // The connection made last.
  Connection& last() { return connections.back(); }

  std::map<std::string, Host> hosts;      // by name
  std::map<std::string, Server> servers;  // by address text; others refuse
  bool immediate_failures = false;        // a refused connect fails in connect() itself
  std::vector<std::string> looked_up;     // "host port", in order
  std::vector<std::string> lookup_hosts;
  std::vector<int> ended_lookups;
  std::vector<Connection> connections;
};

// The system's network with lookups that take `delay` before they are asked of it.
class SlowLookups final : public platform::Network {
 public:
  SlowLookups(platform::Network& system, std::chrono::milliseconds delay)
      : system_(system), delay_ms_(delay.count()) {}

  // The delay of the lookups begun from now on (the program may run on another thread).
  void set_delay(std::chrono::milliseconds delay) { delay_ms_ = delay.count(); }

  int begin_lookup(const std::string& host, uint16_t port) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    pending_.push_back(
        {host, port, std::chrono::steady_clock::now() + std::chrono::milliseconds(delay_ms_.load()),
         0, false});
    return static_cast<int>(pending_.size());
  }
  platform::LookupResult lookup_result(int id) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    Pending& lookup = pending_.at(static_cast<size_t>(id) - 1);
    if (std::chrono::steady_clock::now() < lookup.ready_at) return {};
    if (lookup.system_id == 0) lookup.system_id = system_.begin_lookup(lookup.host, lookup.port);
    return system_.lookup_result(lookup.system_id);
  }
  void end_lookup(int id) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    Pending& lookup = pending_.at(static_cast<size_t>(id) - 1);
    lookup.ended = true;
    if (lookup.system_id != 0) system_.end_lookup(lookup.system_id);
  }
  int connect(const platform::NetAddress& address, std::string& error) override {
    return system_.connect(address, error);
  }
  platform::ConnectState connect_state(int handle, std::string& error) override {
    return system_.connect_state(handle, error);
  }
  Received receive(int handle, size_t max_bytes) override {
    return system_.receive(handle, max_bytes);
  }
  long send_some(int handle, std::string_view bytes) override {
    return system_.send_some(handle, bytes);
  }
  void close(int handle) override { system_.close(handle); }
  void add_waits(int handle, bool read, bool write, platform::WaitSet& set) override {
    system_.add_waits(handle, read, write, set);
  }

  // Lookups begun so far, and whether the last one still holds back its answer.
  size_t lookups() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return pending_.size();
  }
  bool last_still_hangs() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return !pending_.empty() && !pending_.back().ended &&
           std::chrono::steady_clock::now() < pending_.back().ready_at;
  }

 private:
  struct Pending {
    std::string host;
    uint16_t port;
    std::chrono::steady_clock::time_point ready_at;
    int system_id;
    bool ended = false;
  };
  platform::Network& system_;
  std::atomic<int64_t> delay_ms_;
  mutable std::mutex mutex_;
  std::vector<Pending> pending_;
};

}  // namespace dialwise::testing
