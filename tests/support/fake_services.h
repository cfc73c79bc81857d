// What every unit test begins with: the program state back at a fresh start and the
// whole set of fake services installed, for the life of a scope. A test changes the
// fakes it cares about (the clock's time, the meter's bytes, a file that fails).
#pragma once

#include "base/program_state.h"
#include "platform/services.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_files.h"
#include "tests/support/fake_network.h"
#include "tests/support/fake_process.h"
#include "tests/support/fake_serial_devices.h"
#include "tests/support/fake_serial_port.h"
#include "tests/support/fake_sockets.h"

namespace dialwise::testing {

class FakeServices {
 public:
  FakeServices() {
    reset_program_state();
    platform::install_services({&port, &sockets, &files, &process, &clock, &devices, &network});
  }
  ~FakeServices() {
    reset_program_state();
    platform::install_services({});
  }
  FakeServices(const FakeServices&) = delete;
  FakeServices& operator=(const FakeServices&) = delete;

  // Another service in place of one fake (the real files, a clock of the test's own);
  // nullptr puts the fake back.
  void use_clock(platform::Clock* other) {
    replace<platform::Clock>(&platform::Services::clock, other, &clock);
  }
  void use_files(platform::Files* other) {
    replace<platform::Files>(&platform::Services::files, other, &files);
  }
  void use_sockets(platform::Sockets* other) {
    replace<platform::Sockets>(&platform::Services::sockets, other, &sockets);
  }
  void use_network(platform::Network* other) {
    replace<platform::Network>(&platform::Services::network, other, &network);
  }
  void use_process(platform::Process* other) {
    replace<platform::Process>(&platform::Services::process, other, &process);
  }

  FakeSerialPort port;
  FakeSockets sockets;
  FakeFiles files;
  FakeProcess process;
  FakeClock clock;
  FakeSerialDevices devices;
  FakeNetwork network;

 private:
  template <typename Service>
  void replace(Service* platform::Services::*member, Service* other, Service* fake_service) {
    platform::Services services = platform::installed_services();
    services.*member = other != nullptr ? other : fake_service;
    platform::install_services(services);
  }
};

}  // namespace dialwise::testing
