// The services of a POSIX system (Linux): termios serial port, BSD sockets, files
// through open(2)/write(2), /proc and the environment, CLOCK_MONOTONIC, serial
// devices from sysfs. main() installs them; nothing else names them.
#pragma once

#include <memory>
#include <string>

#include "platform/program_starter.h"
#include "platform/services.h"

namespace dialwise::platform::posix {

SerialPort& posix_serial_port();
Sockets& posix_sockets();
Network& posix_network();
Files& posix_files();
Process& posix_process();
Clock& posix_clock();
SerialDevices& posix_serial_devices();
UsbTmcDevice& posix_usbtmc();
// Starts the user's programs with posix_spawnp (platform/program_starter.h).
ProgramStarter& posix_program_starter();

// The serial devices as sysfs and /dev show them below `root` instead of "/" (a test
// tree). posix_serial_devices() uses the root in DIALWISE_SYSROOT, else "/".
std::unique_ptr<SerialDevices> serial_devices_below(const std::string& root);

// Records the command line (argv joined with single spaces) and the directory that is
// current now, the start directory.
void record_arguments(int argc, char** argv);

// The whole set, ready: the arguments recorded.
Services platform_services(int argc, char** argv);

// Ctrl+C (SIGINT), SIGTERM and SIGHUP are recorded (Process::end_requested) and the
// program ends through its normal end, exit code 0, with the port released for the
// next user. SIGPIPE and SIGXFSZ are ignored: a vanished web client or an over-long
// log must never end the program.
void install_end_handler();

}  // namespace dialwise::platform::posix
