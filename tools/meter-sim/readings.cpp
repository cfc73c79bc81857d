// Reading lines in the meter's format 2: a signed five-digit mantissa, "E", the
// signed one-digit exponent of the range, a space and the unit keyword; a second
// display follows after ", ".
#include "tools/meter-sim/readings.h"

#include <cmath>
#include <cstdio>
#include <iterator>

namespace dialwise::meter_sim {
namespace {

struct Display {
  const char* keyword;
  int exponent;   // the range: -9, -6, -3, 0, 3, 6 or 9
  int decimals;   // digits after the point; five digits in all
  double level;   // the value the readings wander around, in range units
  double wander;  // how far they wander
};

struct Scene {
  Display primary;
  std::optional<Display> secondary;
};

// Every unit keyword and every range exponent turns up at least once.
const Scene kScenes[] = {
    {{"VDC", 0, 4, 1.2345, 0.0008}, std::nullopt},
    {{"VDC", -3, 2, 123.45, 0.06}, std::nullopt},
    {{"ADC", -3, 3, -12.345, 0.004}, std::nullopt},
    {{"ADC", -6, 3, 85.432, 0.03}, std::nullopt},
    {{"ADC", -9, 2, 412.50, 0.8}, std::nullopt},
    {{"VAC", 0, 2, 230.12, 0.15}, Display{"FREQ", 0, 3, 50.002, 0.004}},
    {{"AAC", 0, 4, 1.5034, 0.0012}, Display{"HZ", 0, 3, 60.001, 0.003}},
    {{"VACDC", 0, 3, 12.345, 0.006}, std::nullopt},
    {{"AACDC", -3, 2, 245.67, 0.09}, std::nullopt},
    {{"FREQ", 3, 4, 1.0002, 0.0001}, std::nullopt},
    {{"HZ", 6, 4, 2.4576, 0.0002}, std::nullopt},
    {{"OHMS", 0, 2, 100.02, 0.03}, std::nullopt},
    {{"OHMS", 3, 3, 10.003, 0.002}, std::nullopt},
    {{"OHMS", 6, 4, 4.7012, 0.0011}, std::nullopt},
    {{"OHMS", 9, 4, 1.2003, 0.0015}, std::nullopt},
    {{"VDC", 0, 4, 5.0012, 0.0006}, Display{"ADC", -3, 2, 123.45, 0.05}},
    {{"VAC", -3, 2, 750.31, 0.4}, Display{"HZ", 3, 4, 1.0001, 0.0002}},
};

std::string field(const Display& display, std::mt19937& random) {
  std::uniform_real_distribution<double> spread(-display.wander, display.wander);
  const double value = display.level + spread(random);
  char text[48];
  std::snprintf(text, sizeof text, "%+.*fE%+d %s", display.decimals, value, display.exponent,
                display.keyword);
  return text;
}

}  // namespace

int ReadingCycle::scene_count() { return static_cast<int>(std::size(kScenes)); }

std::optional<std::string> ReadingCycle::next() {
  const Scene& scene = kScenes[scene_];
  std::string line = field(scene.primary, random_);
  if (scene.secondary) line += ", " + field(*scene.secondary, random_);
  if (++reading_ == kReadingsPerScene) {
    reading_ = 0;
    scene_ = (scene_ + 1) % scene_count();
  }
  return line;
}

std::optional<std::string> FileLines::next() {
  if (lines_.empty()) return std::nullopt;
  if (index_ == lines_.size()) {
    if (once_) return std::nullopt;
    index_ = 0;
  }
  return lines_[index_++];
}

std::optional<std::string> QueuedLines::next() {
  if (queue_.empty()) return std::nullopt;
  std::string line = std::move(queue_.front());
  queue_.pop_front();
  return line;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

std::string junk_line(std::mt19937& random) {
  // What a Fluke 45 says besides readings: its prompts and its error texts.
  static const char* const kTexts[] = {"?>", "!>", "=>", "ERROR", "*IDN?", "OL", "FORMAT 2"};
  std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(kTexts)));
  const int choice = pick(random);
  if (choice < static_cast<int>(std::size(kTexts))) return kTexts[choice];

  std::uniform_int_distribution<int> length(1, 24);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string junk;
  for (int n = length(random); static_cast<int>(junk.size()) < n;) {
    const int b = byte(random);
    if (b == '\r' || b == '\n') continue;
    if (junk.empty() && (b == '+' || b == '-')) continue;
    junk.push_back(static_cast<char>(b));
  }
  return junk;
}

}  // namespace dialwise::meter_sim
