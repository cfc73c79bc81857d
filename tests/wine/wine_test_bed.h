// What every end-to-end test of dialwise.exe under Wine starts from: the test bed of
// scripts/test-windows (or a skip outside it), the built program, an X display, and
// the program run on the simulator behind COM7.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/meter_sim.h"
#include "tests/support/program_run.h"
#include "tests/support/wine_program.h"

namespace dialwise::testing {

class WineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!in_wine_test_bed()) GTEST_SKIP() << "no Wine prefix with COM7: run scripts/test-windows";
    ASSERT_TRUE(std::filesystem::exists(DIALWISE_WIN_EXE)) << "scripts/build-windows first";
    ASSERT_TRUE(X11Session().ok()) << "no X display";
  }

  // The simulator behind COM7, fed line by line (or as its options say).
  void start_sim(std::vector<std::string> options = {"--stdin", "--rate", "20"},
                 bool stdin_pipe = true) {
    sim.emplace(on_com7(std::move(options)), stdin_pipe);
    ASSERT_FALSE(sim->device().empty());
  }

  // dialwise.exe with these arguments (COM7 among them, as the test wants).
  void start_program(std::vector<std::string> args,
                     const std::string& executable = DIALWISE_WIN_EXE,
                     const std::string& work_dir = "") {
    ProgramOptions options = wine_program(std::move(args), executable);
    options.work_dir = work_dir;
    run.emplace(std::move(options));
    ASSERT_TRUE(run->started());
  }

  // Both, and the identified meter in the title.
  void start(std::vector<std::string> args) {
    start_sim();
    start_program(std::move(args));
    ASSERT_TRUE(run->wait_for_title("dialwise (COM7) 45, 0, 1.6 D1.6", std::chrono::seconds(30)))
        << run->title() << run->error_output();
  }

  std::optional<MeterSim> sim;
  std::optional<ProgramRun> run;
};

}  // namespace dialwise::testing
