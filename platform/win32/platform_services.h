// The services of Windows: the comm-port calls on \\.\COMn, Winsock 2, CreateFileA and
// WriteFile, GetCommandLineA and GetModuleFileNameA, version.dll, the performance
// counter, the COM ports the registry lists. main() installs them; nothing else names
// them.
#pragma once

#include "platform/program_starter.h"
#include "platform/services.h"

namespace dialwise::platform::win32 {

SerialPort& win32_serial_port();
Sockets& win32_sockets();
Network& win32_network();
Files& win32_files();
Process& win32_process();
Clock& win32_clock();
SerialDevices& win32_serial_devices();
// Starts the user's programs with CreateProcessA (platform/program_starter.h).
ProgramStarter& win32_program_starter();

// Winsock 2.2 for this process; false when it cannot start (no socket will open).
bool start_winsock();
// Records the directory that is current now as the start directory. Windows keeps the
// command line itself (GetCommandLineA), so the arguments are not kept.
void record_arguments(int argc, char** argv);
// Records a console's Ctrl+C, Ctrl+Break and close, a log-off and a shutdown
// (Process::end_requested), so the program ends through its normal end.
void install_end_handler();
// The handler that installs, as Windows calls it with the console event (for tests).
using ConsoleEndHandler = int(__stdcall*)(unsigned long event);
ConsoleEndHandler console_end_handler();
// Whether standard output leads somewhere (a console, or a file or pipe it was
// redirected to); a program started from its icon has none.
bool standard_output_connected();

// The whole set, ready: the arguments recorded, version.dll loaded (whether it
// loaded is what Process::version_facility_loaded() tells), Winsock started.
Services platform_services(int argc, char** argv);

}  // namespace dialwise::platform::win32
