// The real program with a meter faster than any fixed pace: every line that has come is
// taken at once, so a burst is logged whole, in order, with the moment it arrived and
// not spread over later passes; a line that comes in pieces is one reading, and junk
// between lines changes nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/meter_sim.h"
#include "tests/support/program_run.h"

namespace dialwise::testing {
namespace {

using std::chrono::seconds;

std::vector<std::string> csv_records(const std::string& directory) {
  const std::string text = read_file(only_file_with_suffix(directory, ".csv"));
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  if (!lines.empty()) lines.erase(lines.begin());  // the header
  return lines;
}

// " 12 ,12-14-2025,15:45:02,+1.0012,V,," -> its fields.
std::vector<std::string> fields_of(const std::string& record) {
  std::vector<std::string> fields;
  for (size_t start = 0;;) {
    const size_t comma = record.find(',', start);
    fields.push_back(record.substr(start, comma - start));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

// Reading lines with values that tell them apart: +1.0001 V, +1.0002 V, ...
std::vector<std::string> numbered_lines(int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) {
    const std::string digits = std::to_string(10000 + i).substr(1);
    lines.push_back("+1." + digits + "E+0 VDC");
  }
  return lines;
}

std::string write_lines(const TempDir& dir, const std::vector<std::string>& lines) {
  const std::string path = dir.path() + "/lines.txt";
  std::ofstream out(path, std::ios::binary);
  for (const std::string& line : lines) out << line << "\n";
  return path;
}

ProgramOptions program(const std::string& device) {
  ProgramOptions options;
  options.args = {device, "-rows20"};
  return options;
}

// Seconds since midnight of a record's time field "HH:MM:SS".
int seconds_of(const std::string& time) {
  return std::stoi(time.substr(0, 2)) * 3600 + std::stoi(time.substr(3, 2)) * 60 +
         std::stoi(time.substr(6, 2));
}

// A hundred lines in one write: a loop that took one line per pass would need five
// seconds at twenty passes a second and log them over five or six different seconds.
// All of them are logged, in order, with the one moment their bytes arrived (two
// neighbouring seconds at most, when that moment straddles a second's turn).
TEST(FastMeter, ABurstIsLoggedWholeWithTheMomentItArrived) {
  TempDir files;
  const std::vector<std::string> lines = numbered_lines(100);
  MeterSim sim({"--file", write_lines(files, lines), "--once", "--burst", "100", "--rate", "50"});
  ASSERT_FALSE(sim.device().empty());
  ProgramRun run(program(sim.device()));
  std::vector<std::string> records;
  ASSERT_TRUE(
      wait_until([&] { return (records = csv_records(run.work_dir())).size() >= lines.size(); },
                 [] {}, seconds(10)))
      << records.size() << " records";
  ASSERT_EQ(records.size(), lines.size());
  std::set<int> moments;
  for (size_t i = 0; i < records.size(); ++i) {
    const std::vector<std::string> f = fields_of(records[i]);
    ASSERT_EQ(f.size(), 7u) << records[i];
    EXPECT_EQ(f[3], lines[i].substr(0, 7)) << records[i];  // in order, none lost
    moments.insert(seconds_of(f[2]));
  }
  EXPECT_LE(moments.size(), 2u);
  EXPECT_LE(*moments.rbegin() - *moments.begin(), 1);
  // The window shows the burst's last line.
  EXPECT_TRUE(run.wait_for_title(" | +1.0100V")) << run.title();
  run.key("Escape");
  EXPECT_EQ(run.wait_exit(), 0);
}

// Lines cut into two or three writes 10 to 60 ms apart, with junk between them (some of
// it running into the next reading, whose line then is no reading): every reading line
// that came whole is one record, in order; the junk leaves no trace.
TEST(FastMeter, ALineInPiecesIsOneReadingAndJunkBetweenLinesChangesNothing) {
  TempDir files;
  const std::vector<std::string> lines = numbered_lines(40);
  MeterSim sim({"--file", write_lines(files, lines), "--once", "--split", "--garbage", "--seed",
                "5", "--rate", "25"});
  ASSERT_FALSE(sim.device().empty());
  ProgramRun run(program(sim.device()));
  ASSERT_TRUE(run.wait_for_title(" | +1.0040V", seconds(15))) << run.title();
  const std::vector<std::string> records = csv_records(run.work_dir());
  // A reading the junk ran into was sent glued to it and is no reading line: at most
  // a quarter of the junk does that. Every record is one of ours, whole and in order.
  ASSERT_GE(records.size(), lines.size() * 3 / 4);
  size_t next = 0;
  for (const std::string& record : records) {
    const std::vector<std::string> f = fields_of(record);
    ASSERT_EQ(f.size(), 7u) << record;
    EXPECT_EQ(f[4], "V") << record;
    while (next < lines.size() && lines[next].substr(0, 7) != f[3]) ++next;
    EXPECT_LT(next, lines.size()) << record << " is none of the lines sent, or out of order";
    ++next;
  }
  run.key("Escape");
  EXPECT_EQ(run.wait_exit(), 0);
}

}  // namespace
}  // namespace dialwise::testing
