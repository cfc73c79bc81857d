// Running ser2net for a test: configuration, start, the wait for its accepters, stop.
#include "tests/support/ser2net_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <tuple>
#include <utility>

// Runs ser2net as a child process and gives tests a TCP client and a line-settings probe to watch
// it from outside. The constructor makes a temporary directory, picks two ports, writes the YAML
// and calls start(), which spawns the server and polls until both ports listen. pid_ carries the
// state between calls: above zero it names a child not yet collected, and start() and stop() set
// it back to -1 once waitpid has collected it. The destructor stops the server before it removes
// the files the server uses.
extern char** environ;

namespace dialwise::testing {
namespace {

constexpr int kListenTimeoutMs = 5000;
constexpr int kStopTimeoutMs = 3000;

// Two distinct ports that nothing holds now: the system hands them out while both are
// bound, so they differ, and ser2net binds them a moment later.
std::pair<int, int> two_free_ports() {
  int fds[2] = {-1, -1};
  int ports[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    fds[i] = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero here, which makes bind choose a free one; getsockname then writes the
    // chosen port back into address. A slot where any of these calls fails keeps port 0, which
    // start() refuses.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fds[i] >= 0 && bind(fds[i], reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fds[i], reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      ports[i] = ntohs(address.sin_port);
    }
  }
  for (int fd : fds) {
    if (fd >= 0) ::close(fd);
  }
  return {ports[0], ports[1]};
}

// True when 127.0.0.1:port is in the LISTEN state, from the kernel's table (asking by
// connecting would take the device's one client place).
bool listening(int port) {
  std::ifstream table("/proc/net/tcp");
  char wanted[32];
  std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
  std::string line;
  std::getline(table, line);  // the column names
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    if (local == wanted && state == "0A") return true;
  }
  return false;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

Ser2netServer::Ser2netServer(Options options) : options_(std::move(options)) {
  char directory[] = "/tmp/dialwise-ser2net-XXXXXX";
  if (mkdtemp(directory) == nullptr) {
    error_ = "cannot make a temporary directory";
    // directory_ stays empty, which tells the destructor that there is nothing to remove, and the
    // ports stay 0, so a later start() fails too.
    return;
  }
  directory_ = directory;
  config_path_ = directory_ + "/ser2net.yaml";
  output_path_ = directory_ + "/output.txt";
  std::tie(raw_port_, rfc2217_port_) = two_free_ports();

  // One raw and one RFC 2217 accepter before the same device; "local" ignores the
  // modem lines, which a pseudo-terminal does not have.
  std::ostringstream yaml;
  const std::string connector =
      "serialdev," + options_.device + "," + options_.device_settings + ",local";
  const std::pair<const char*, std::string> accepters[] = {
      {"meter_raw", "tcp,127.0.0.1," + std::to_string(raw_port_)},
      {"meter_rfc2217", "telnet(rfc2217),tcp,127.0.0.1," + std::to_string(rfc2217_port_)},
  };
  for (const auto& [name, accepter] : accepters) {
    yaml << "connection: &" << name << "\n"
         << "  accepter: " << accepter << "\n"
         << "  connector: " << connector << "\n";
    if (!options_.connection_options.empty()) {
      yaml << "  options:\n";
      for (const std::string& option : options_.connection_options)
        yaml << "    " << option << "\n";
    }
  }
  // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
  // closed before start() launches the server that reads it.
  std::ofstream(config_path_) << yaml.str();
  start();
}

Ser2netServer::~Ser2netServer() {
  stop();
  if (directory_.empty()) return;
  std::remove(config_path_.c_str());
  std::remove(output_path_.c_str());
  rmdir(directory_.c_str());
}

bool Ser2netServer::start() {
  if (running()) return true;
  error_.clear();
  if (raw_port_ == 0 || rfc2217_port_ == 0 || config_path_.empty()) {
    error_ = "no free ports or no configuration";
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Appending keeps what earlier runs printed when the server is started again, so output() covers
  // all runs of this object.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output_path_.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  // -n: stay in the foreground; -d: debug output there; -c: this configuration only.
  std::vector<std::string> words = {"ser2net", "-n", "-d", "-c", config_path_};
  std::vector<char*> argv;
  // argv holds pointers into the strings of words, so words must stay unchanged until the spawn
  // has returned.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // posix_spawnp looks the name up in PATH and returns the error number itself.
  const int spawned = posix_spawnp(&pid_, "ser2net", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    pid_ = -1;
    error_ = "cannot run ser2net (scripts/setup installs it)";
    return false;
  }
  for (int waited = 0; waited < kListenTimeoutMs; waited += 10) {
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child runs. Asking before the port check reports a
    // server that ended at once with its own output, without waiting for the time-out.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      error_ = "ser2net ended at start: " + output();
      return false;
    }
    if (listening(raw_port_) && listening(rfc2217_port_)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Stopping comes first, so the message below includes what the server printed while it ended.
  stop();
  error_ = "ser2net did not listen on ports " + std::to_string(raw_port_) + " and " +
           std::to_string(rfc2217_port_) + " within 5 s: " + output();
  return false;
}

void Ser2netServer::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  for (int waited = 0; waited < kStopTimeoutMs; waited += 10) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid_, SIGKILL);
  // SIGKILL cannot be caught, so this wait may block; it collects the child, which would otherwise
  // stay a zombie.
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

std::string Ser2netServer::output() const { return read_file(output_path_); }

LoopbackStream::LoopbackStream(int port) {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // close() sets fd_ to -1, which is how connected() tells a refused connection.
  if (connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) close();
}

LoopbackStream::~LoopbackStream() { close(); }

bool LoopbackStream::send(const std::string& bytes) {
  size_t done = 0;
  while (fd_ >= 0 && done < bytes.size()) {
    // Without MSG_NOSIGNAL, sending to a connection the peer has closed would raise SIGPIPE and
    // end the test program. The call may take only part of the bytes, so the loop goes on from
    // done.
    const ssize_t put = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<size_t>(put);
  }
  return fd_ >= 0;
}

std::string LoopbackStream::receive(int timeout_ms) {
  if (fd_ < 0 || closed_) return {};
  pollfd ready{fd_, POLLIN, 0};
  if (poll(&ready, 1, timeout_ms) <= 0) return {};
  char buffer[4096];
  const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
  // Zero means the server closed in order; an error counts as closed as well. Later calls then
  // return empty at once, while fd_ stays open until close().
  if (got <= 0) {
    closed_ = true;
    return {};
  }
  return std::string(buffer, static_cast<size_t>(got));
}

void LoopbackStream::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::string device_line_settings(const std::string& device) {
  // O_NOCTTY keeps the device from becoming the test's controlling terminal, and O_NONBLOCK keeps
  // open from waiting for a carrier.
  const int fd = open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  termios settings{};
  const bool read_ok = tcgetattr(fd, &settings) == 0;
  ::close(fd);
  if (!read_ok) return {};
  struct SpeedEntry {
    speed_t speed;
    const char* baud;
  };
  static constexpr SpeedEntry kSpeeds[] = {// clang-format off
      {B1200, "1200"},   {B2400, "2400"},   {B4800, "4800"},   {B9600, "9600"},
      {B19200, "19200"}, {B38400, "38400"}, {B57600, "57600"}, {B115200, "115200"}};
                                           // clang-format on
  std::string text = "other";
  for (const SpeedEntry& entry : kSpeeds) {
    if (entry.speed == cfgetospeed(&settings)) text = entry.baud;
  }
  struct SizeEntry {
    tcflag_t size;
    char bits;
  };
  static constexpr SizeEntry kSizes[] = {{CS5, '5'}, {CS6, '6'}, {CS7, '7'}, {CS8, '8'}};
  text += ' ';
  for (const SizeEntry& entry : kSizes) {
    if ((settings.c_cflag & CSIZE) == entry.size) text += entry.bits;
  }
  const bool parity = (settings.c_cflag & PARENB) != 0;
  const bool mark_or_space = (settings.c_cflag & CMSPAR) != 0;
  const bool odd = (settings.c_cflag & PARODD) != 0;
  // PARODD has two meanings: with CMSPAR it chooses mark or space, without it odd or even. With
  // PARENB off neither counts, so 9600 baud, CS8 and one stop bit give "9600 8N1".
  text += !parity ? 'N' : mark_or_space ? (odd ? 'M' : 'S') : (odd ? 'O' : 'E');
  text += (settings.c_cflag & CSTOPB) ? '2' : '1';
  return text;
}

}  // namespace dialwise::testing
