// Where the simulated meter's reading lines come from: a built-in cycle through
// every function and range of the meter, the lines of a file, or lines queued from
// standard input. Also the junk a noisy line carries.
#pragma once

#include <deque>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace dialwise::meter_sim {

class LineSource {
 public:
  virtual ~LineSource() = default;
  // The next line without its line end, or nullopt when none is ready (now or ever).
  virtual std::optional<std::string> next() = 0;
};

// Walks through the units VDC ADC VAC AAC VACDC AACDC FREQ OHMS HZ and the range
// exponents -9 to 9, some scenes with a second display, a few readings per scene,
// values wandering around a realistic level, in the meter's format 2:
// "+1.2345E+0 VDC" or "+230.12E+0 VAC, +50.002E+0 HZ".
class ReadingCycle final : public LineSource {
 public:
  explicit ReadingCycle(std::mt19937& random) : random_(random) {}
  std::optional<std::string> next() override;

  static constexpr int kReadingsPerScene = 8;
  // The number of scenes in one turn of the cycle.
  static int scene_count();

 private:
  std::mt19937& random_;
  int scene_ = 0;
  int reading_ = 0;
};

// The lines of a file, looped or once.
class FileLines final : public LineSource {
 public:
  FileLines(std::vector<std::string> lines, bool once) : lines_(std::move(lines)), once_(once) {}
  std::optional<std::string> next() override;

 private:
  std::vector<std::string> lines_;
  bool once_;
  size_t index_ = 0;
};

// Lines handed in from outside (standard input), sent in the order they came.
class QueuedLines final : public LineSource {
 public:
  void add(std::string line) { queue_.push_back(std::move(line)); }
  size_t size() const { return queue_.size(); }
  std::optional<std::string> next() override;

 private:
  std::deque<std::string> queue_;
};

// Splits text into lines at LF, dropping a CR before it; a last line without LF counts.
std::vector<std::string> split_lines(const std::string& text);

// A non-reading line: one of the meter's prompts or error texts, or random bytes.
// Never begins with + or -, never holds CR or LF; the XON and XOFF bytes (17, 19)
// turn up like any other, as on a noisy line.
std::string junk_line(std::mt19937& random);

}  // namespace dialwise::meter_sim
