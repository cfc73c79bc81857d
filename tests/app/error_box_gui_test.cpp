// The default error report on the real program: a reading log that cannot be made
// brings up the box; Yes goes on without that file, No (or Esc) ends the program
// with exit code 0.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "tests/support/meter_sim.h"
#include "tests/support/program_run.h"

namespace dialwise::testing {
namespace {

using std::chrono::seconds;

const std::string kFixedTitleEnd = ") 45, 0, 1.6 D1.6";
const std::string kCsvHeader = "Rec,Date,Time,Val1,Unit1,Val2,Unit2\r\n";

// A read-only file system mounted on a fresh folder, as long as it lives.
class ReadOnlyMount {
 public:
  explicit ReadOnlyMount(const std::string& path) : path_(path) {
    std::filesystem::create_directory(path_);
    if (mount("tmpfs", path_.c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0) {
      error_ = std::strerror(errno);
    }
  }
  ~ReadOnlyMount() {
    if (error_.empty()) umount2(path_.c_str(), MNT_DETACH);
  }
  ReadOnlyMount(const ReadOnlyMount&) = delete;
  ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;
  // Empty when mounted, else why not.
  const std::string& error() const { return error_; }

 private:
  std::string path_;
  std::string error_;
};

ProgramOptions program_in(const std::string& directory, const std::string& device) {
  ProgramOptions options;
  options.args = {device};
  options.work_dir = directory;
  return options;
}

// Waits for the program's error box, checks its title, keeps a picture of it,
// answers it with the key and waits until it has gone.
void answer_box(ProgramRun& run, const std::string& title, const std::string& key,
                const std::string& picture = "") {
  const XWindowId box = run.wait_for_other_window("Unhandled Error #");
  ASSERT_NE(box, 0u) << "no error box; title " << run.title();
  EXPECT_EQ(run.x().wm_name(box).value_or(""), title);
  if (!picture.empty()) run.x().capture(box).write_png(screenshot_path(picture));
  // The box goes on the key press, so xdotool's release may find no window and
  // report a failure: whether the answer arrived shows in the box going away.
  xdotool_key(box, {key});
  EXPECT_TRUE(wait_until([&] { return !run.x().exists(box); }, [] {})) << "the box stayed";
}

TEST(ErrorBox, YesGoesOnWithoutTheLogThatCouldNotBeMade) {
  TempDir dir;
  take_log_names(dir.path());
  MeterSim sim({"--stdin", "--rate", "50"}, true);
  ASSERT_FALSE(sim.device().empty());
  ProgramRun run(program_in(dir.path(), sim.device()));
  // Creating the reading log fails: every name it may take is taken.
  answer_box(run, "Unhandled Error #53 - dialwise", "y", "error_box_log_53");
  const std::string fixed = "dialwise (" + sim.device() + kFixedTitleEnd;
  ASSERT_TRUE(wait_until([&] { return run.title() == fixed + " | "; }, [] {})) << run.title();
  // The CSV file came after the log and was made as usual.
  const std::string csv = only_file_with_suffix(dir.path(), ".csv");
  ASSERT_FALSE(csv.empty());
  EXPECT_EQ(read_file(csv), kCsvHeader);

  // A reading: the title shows it, then each half of the log line asks again.
  sim.feed("+1.2345E+0 VDC\n");
  EXPECT_TRUE(wait_until([&] { return run.title() == fixed + " | +1.2345V"; }, [] {}))
      << run.title();
  answer_box(run, "Unhandled Error #52 - dialwise", "Return", "error_box_log_write_52");
  answer_box(run, "Unhandled Error #52 - dialwise", "y");
  EXPECT_TRUE(wait_until(
      [&] { return read_file(csv).find(",+1.2345,V,,\r\n") != std::string::npos; }, [] {}))
      << read_file(csv);
  EXPECT_NE(run.error_output().find("Unhandled Error #53 - dialwise\n"), std::string::npos);
  run.key("Escape");
  EXPECT_EQ(run.wait_exit(), 0);
}

TEST(ErrorBox, NoOrEscEndsTheProgramWithExitCodeZero) {
  MeterSim sim({"--stdin", "--rate", "50"}, true);
  ASSERT_FALSE(sim.device().empty());
  for (const char* key : {"n", "Escape"}) {
    SCOPED_TRACE(key);
    TempDir dir;
    take_log_names(dir.path());
    ProgramRun run(program_in(dir.path(), sim.device()));
    answer_box(run, "Unhandled Error #53 - dialwise", key);
    EXPECT_EQ(run.wait_exit(), 0);
    // It ended at the box: the CSV file was never made.
    EXPECT_EQ(only_file_with_suffix(dir.path(), ".csv"), "");
  }
}

TEST(ErrorBox, AReadOnlyDirectoryRefusesBothFiles) {
  TempDir dir;
  const std::string folder = dir.path() + "/read-only";
  ReadOnlyMount mounted(folder);
  if (!mounted.error().empty()) GTEST_SKIP() << "cannot mount a file system: " << mounted.error();
  MeterSim sim({"--stdin", "--rate", "50"}, true);
  ASSERT_FALSE(sim.device().empty());
  ProgramRun run(program_in(folder, sim.device()));
  answer_box(run, "Unhandled Error #70 - dialwise", "y", "error_box_read_only_70");
  answer_box(run, "Unhandled Error #70 - dialwise", "n");
  EXPECT_EQ(run.wait_exit(), 0);
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace
}  // namespace dialwise::testing
