// A real MQTT broker for the end-to-end tests: Debian's mosquitto on 127.0.0.1 on a
// free port, with one user in a password file (and with TLS, a certificate for
// "localhost" from a CA of its own); mosquitto_sub watching what is published, and
// jq reading the payloads.
#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/loopback_client.h"
#include "tests/support/program_run.h"

namespace dialwise::testing {

inline constexpr char kUser[] = "meter";
inline constexpr char kPassword[] = "s3cret-pass";

inline void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

inline std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// mosquitto on 127.0.0.1 with one user, anonymous clients refused. With TLS its
// certificate, for the name "localhost" only, comes from a CA of the test's own
// (ca_file()).
class Broker {
 public:
  explicit Broker(bool tls = false) : port_(free_local_port()), tls_(tls) {
    const std::string passwords = dir_.path() + "/passwords";
    const std::string make = "mosquitto_passwd -b -c " + passwords + " " + kUser + " " + kPassword;
    EXPECT_EQ(std::system(make.c_str()), 0);
    std::ofstream conf(dir_.path() + "/mosquitto.conf");
    conf << "listener " << port_ << " 127.0.0.1\n"
         << "allow_anonymous false\npassword_file " << passwords << "\npersistence false\n";
    if (tls) {
      const std::string d = dir_.path();
      const std::string make_certificates =
          "cd " + d + " && (openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem " +
          "-days 2 -subj /CN=TestCA && openssl req -newkey rsa:2048 -nodes -keyout server.key " +
          "-out server.csr -subj /CN=broker && echo subjectAltName=DNS:localhost > ext && " +
          "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial " +
          "-out server.pem -days 2 -extfile ext)";
      EXPECT_EQ(std::system((make_certificates + " >/dev/null 2>&1").c_str()), 0);
      conf << "cafile " << d << "/ca.pem\ncertfile " << d << "/server.pem\nkeyfile " << d
           << "/server.key\n";
    }
    // As root the broker drops to its own user, who could not read the password file.
    if (getuid() == 0) conf << "user root\n";
    conf.close();
    start();
  }
  void start() {
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"mosquitto", "-c", dir_.path() + "/mosquitto.conf"},
        dir_.path() + "/broker.log", /*append=*/true);
    wait_until([&] { return LoopbackClient(port_).connected(); }, [] { pause_ms(20); });
  }
  ChildProcess& process() { return *process_; }
  void stop() { process_.reset(); }
  int port() const { return port_; }
  bool tls() const { return tls_; }
  std::string url() const { return "mqtt://127.0.0.1:" + std::to_string(port_); }
  std::string ca_file() const { return dir_.path() + "/ca.pem"; }

 private:
  TempDir dir_;
  int port_;
  bool tls_;
  std::unique_ptr<ChildProcess> process_;
};

// One message as mosquitto_sub prints it with -F "%r %t %p": retained flag, topic,
// payload.
struct Message {
  bool retained = false;
  std::string topic;
  std::string payload;
};

// mosquitto_sub on everything the program publishes, from its start on.
class Subscriber {
 public:
  explicit Subscriber(const Broker& broker)
      : output_(dir_.path() + "/messages"), process_(arguments(broker), output_, /*append=*/true) {
    // Subscribed once the broker's retained messages (or nothing) could come.
    pause_ms(300);
  }
  static std::vector<std::string> arguments(const Broker& broker) {
    std::vector<std::string> words = {"mosquitto_sub",
                                      "-h",
                                      broker.tls() ? "localhost" : "127.0.0.1",
                                      "-p",
                                      std::to_string(broker.port()),
                                      "-u",
                                      kUser,
                                      "-P",
                                      kPassword,
                                      "-q",
                                      "1",
                                      "-F",
                                      "%r %t %p",
                                      "-t",
                                      "dialwise/#",
                                      "-t",
                                      "homeassistant/#"};
    if (broker.tls()) words.insert(words.end(), {"--cafile", broker.ca_file()});
    return words;
  }
  std::vector<Message> messages() const {
    std::vector<Message> out;
    std::istringstream lines(file_text(output_));
    for (std::string line; std::getline(lines, line);) {
      const size_t first = line.find(' ');
      const size_t second = line.find(' ', first + 1);
      if (first == std::string::npos || second == std::string::npos) continue;
      out.push_back({line.substr(0, first) == "1", line.substr(first + 1, second - first - 1),
                     line.substr(second + 1)});
    }
    return out;
  }
  std::vector<Message> on(const std::string& topic_end) const {
    std::vector<Message> out;
    for (const Message& m : messages()) {
      if (m.topic.ends_with(topic_end)) out.push_back(m);
    }
    return out;
  }
  std::optional<Message> last_on(const std::string& topic_end) const {
    const std::vector<Message> all = on(topic_end);
    if (all.empty()) return std::nullopt;
    return all.back();
  }
  bool wait_for(const std::string& topic_end, const std::string& payload,
                std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
    return wait_until(
        [&] {
          const std::optional<Message> m = last_on(topic_end);
          return m && (payload.empty() || m->payload == payload);
        },
        [] { pause_ms(50); }, limit);
  }

 private:
  TempDir dir_;
  std::string output_;
  ChildProcess process_;
};

// jq -e with the filter on the payload: true when it parses and the filter holds.
inline bool jq_holds(const std::string& payload, const std::string& filter) {
  TempDir dir;
  const std::string file = dir.path() + "/payload.json";
  std::ofstream(file, std::ios::binary) << payload;
  const std::string command = "jq -e '" + filter + "' " + file + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace dialwise::testing
