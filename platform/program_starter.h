// Starting another program of the user's choice: by its name or path with an argument
// vector of that name alone, never through a shell, with the program's environment
// and some variables added. The started program inherits no file or socket of this
// one besides standard input, output and error. Behind an interface so tests can see
// what would be started.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace dialwise::platform {

using EnvironmentAdditions = std::vector<std::pair<std::string, std::string>>;

class ProgramStarter {
 public:
  virtual ~ProgramStarter() = default;
  // Starts `program` (looked up in PATH when it names no directory) with `added` set in
  // its environment. Empty on success, else why it could not start.
  virtual std::string start(const std::string& program, const EnvironmentAdditions& added) = 0;
  // Whether the program started last still runs; one that ended is collected.
  virtual bool running() = 0;
};

// The program's starter: the one installed, or one that starts nothing and says so.
ProgramStarter& program_starter();
void use_program_starter(ProgramStarter* starter);

}  // namespace dialwise::platform
