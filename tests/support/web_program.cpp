// The real program with its web server, for the end-to-end web tests.
#include "tests/support/web_program.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "tests/support/loopback_client.h"

namespace dialwise::testing {
namespace {

// Starts the program on a simulated meter and observes it from outside, through /proc, its port,
// its window title and its files. The WebProgram constructor settles the port first, then starts
// the simulator, and launches the program only when the simulator has a device.
// wait_for_listener() polls listening_ports_of(), which joins the process's socket inodes with the
// kernel's TCP table, so a listener of another process on the same port does not count.
constexpr char kListenState[] = "0A";  // TCP_LISTEN in /proc/net/tcp

// The inodes of the sockets among the process's descriptors ("socket:[1234]").
std::set<unsigned long> socket_inodes_of(pid_t pid) {
  std::set<unsigned long> inodes;
  std::error_code ignored;
  const std::string fd_dir = "/proc/" + std::to_string(pid) + "/fd";
  // With the error code given, an unreadable directory yields no entries, and a descriptor closed
  // since the listing yields an empty target that the prefix test skips.
  for (const auto& entry : std::filesystem::directory_iterator(fd_dir, ignored)) {
    const std::string target = std::filesystem::read_symlink(entry.path(), ignored).string();
    if (target.rfind("socket:[", 0) == 0) {
      // The prefix is 8 characters long and stoul stops at the bracket, so "socket:[1234]" gives
      // 1234.
      inodes.insert(std::stoul(target.substr(8)));
    }
  }
  return inodes;
}

}  // namespace

std::vector<int> listening_ports_of(pid_t pid) {
  const std::set<unsigned long> inodes = socket_inodes_of(pid);
  std::vector<int> ports;
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the column names
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
    unsigned long inode = 0;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
        timeout >> inode;
    if (!fields || state != kListenState || inodes.count(inode) == 0) continue;
    // The port follows the colon in hexadecimal: 0100007F:1F90 gives 8080.
    ports.push_back(std::stoi(local.substr(local.find(':') + 1), nullptr, 16));
  }
  std::sort(ports.begin(), ports.end());
  return ports;
}

int open_descriptor_count(pid_t pid) {
  std::error_code error;
  int count = 0;
  // increment() reports a failure through error where ++ would throw; a count broken off that way
  // is returned as -1.
  for (std::filesystem::directory_iterator entry("/proc/" + std::to_string(pid) + "/fd", error);
       !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    ++count;
  }
  return error ? -1 : count;
}

std::string http_exchange(int port, const std::string& request, int timeout_ms) {
  LoopbackClient client(port);
  if (!client.connected()) return {};
  if (!request.empty() && !client.send_text(request)) return {};
  return client.read_until_closed(timeout_ms);
}

int count_crlf_lines(const std::string& path) {
  const std::string text = read_file(path);
  int lines = 0;
  // The search resumes after each pair, so a last line still being written is not counted: "a", CR
  // LF, "b" gives 1.
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) {
    ++lines;
  }
  return lines;
}

WebProgram::WebProgram(const WebProgramOptions& options)
    : port_(options.port != 0 ? options.port : free_local_port()),
      sim_(options.sim_options, options.sim_stdin) {
  // run_ stays null here, so started() is false and the waits return false without touching it;
  // run() must not be called then.
  if (sim_.device().empty()) return;
  ProgramOptions program;
  program.args = {sim_.device(),
                  options.port_word.empty() ? "-port" + std::to_string(port_) : options.port_word};
  program.args.insert(program.args.end(), options.extra_args.begin(), options.extra_args.end());
  run_ = std::make_unique<ProgramRun>(program);
}

bool WebProgram::wait_for_reading(std::chrono::milliseconds limit) {
  return started() && run_->wait_for_title(" | ", limit);
}

bool WebProgram::wait_for_listener(std::chrono::milliseconds limit) {
  if (!started()) return false;
  return wait_until(
      [&] {
        const std::vector<int> ports = listening_ports_of(run_->pid());
        return std::find(ports.begin(), ports.end(), port_) != ports.end();
      },
      [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }, limit);
}

std::string WebProgram::csv_path() {
  return started() ? only_file_with_suffix(run_->work_dir(), ".csv") : std::string();
}

}  // namespace dialwise::testing
