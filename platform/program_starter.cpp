// The installed starter, and the one that stands in before any is installed.
#include "platform/program_starter.h"

namespace dialwise::platform {
namespace {

class NoStarter final : public ProgramStarter {
 public:
  std::string start(const std::string&, const EnvironmentAdditions&) override {
    return "this system starts no programs";
  }
  bool running() override { return false; }
};

NoStarter g_none;
ProgramStarter* g_starter = nullptr;

}  // namespace

ProgramStarter& program_starter() { return g_starter != nullptr ? *g_starter : g_none; }
void use_program_starter(ProgramStarter* starter) { g_starter = starter; }

}  // namespace dialwise::platform
