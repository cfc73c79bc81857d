// The meter's side of the conversation. Commands end at CR or LF and are read
// without regard to case, as the meter does. Output is a queue of timed chunks in
// sending order, so a delayed answer or a line written in pieces never overtakes
// what was sent before it.
#include "tools/meter-sim/meter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

namespace dialwise::meter_sim {
namespace {

const std::string kLineEnd = "\r\n";
const std::string kAccepted = "=>\r\n";  // the meter's prompt after a good command
const std::string kRefused = "?>\r\n";   // ... and after one it does not know

std::string upper_trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  size_t last = text.find_last_not_of(" \t");
  std::string out = text.substr(first, last - first + 1);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

Meter::Meter(const Options& options, LineSource& source, std::mt19937& random)
    : options_(options), source_(source), random_(random), answering_(!options.no_answer) {}

bool Meter::chance(double probability) {
  return std::uniform_real_distribution<double>(0, 1)(random_) < probability;
}

void Meter::send(int64_t due, std::string bytes) {
  if (!output_.empty()) due = std::max(due, output_.back().due);
  output_.push_back({due, std::move(bytes)});
}

void Meter::start(int64_t now) {
  if (!options_.noise_before_idn) return;
  // Noise, an old reading, a stale identification and half a line: none of it may
  // reach the program as a reply.
  static const char kNoise[] = "\x00\xff\xfe junk ?>\r\n+1.2345E+0 VDC\r\nFLUKE, STALE\r\n+9.87";
  send(now, std::string(kNoise, sizeof kNoise - 1));
}

void Meter::receive(const std::string& bytes, int64_t now) {
  for (const char byte : bytes) {
    if (byte == '\r' || byte == '\n') {
      if (!command_.empty()) command(command_, now);
      command_.clear();
    } else if (command_.size() < 256) {
      command_.push_back(byte);
    }
  }
}

void Meter::command(const std::string& text, int64_t now) {
  const std::string word = upper_trimmed(text);
  if (word.empty()) return;
  log.push_back(text);
  if (!answering_) return;  // not a meter (yet): says nothing at all
  if (word == "*IDN?") {
    send(now + options_.delay_ms, options_.ident + kLineEnd + kAccepted);
  } else if (word == "FORMAT 2") {
    send(now, kAccepted);
    if (!streaming_) next_reading_ = now + static_cast<int64_t>(1000 / options_.rate);
    streaming_ = true;
  } else if (word == "FORMAT 1") {
    send(now, kAccepted);
  } else {
    send(now, kRefused);
  }
}

void Meter::send_reading(const std::string& line, int64_t now) {
  if (options_.garbage && chance(0.3)) {
    std::string junk = junk_line(random_);
    // Mostly a line of its own; sometimes bytes that run into the reading after them.
    if (chance(0.75)) junk += kLineEnd;
    send(now, std::move(junk));
  }
  ++lines_sent_;
  const bool cr_left_out = options_.lf_only || (options_.no_cr && lines_sent_ % 4 == 0);
  std::string bytes = line;
  bytes += cr_left_out ? "\n" : "\r\n";

  if (!options_.split || bytes.size() < 2) {
    send(now, std::move(bytes));
    return;
  }
  // Two or three pieces, 10 to 60 ms apart; a cut may fall between CR and LF.
  const int pieces = std::uniform_int_distribution<int>(2, 3)(random_);
  std::uniform_int_distribution<size_t> cut_at(1, bytes.size() - 1);
  std::uniform_int_distribution<int> pause(10, 60);
  std::vector<size_t> cuts;
  for (int i = 1; i < pieces; ++i) cuts.push_back(cut_at(random_));
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  size_t from = 0;
  int64_t due = now;
  for (size_t cut : cuts) {
    send(due, bytes.substr(from, cut - from));
    from = cut;
    due += pause(random_);
  }
  send(due, bytes.substr(from));
}

void Meter::tick(int64_t now) {
  if (!streaming_ || now < next_reading_) return;
  const double period_ms = 1000 / options_.rate;
  // After a long stall (a suspended process) start afresh rather than flood.
  if (now - next_reading_ > 1000) next_reading_ = now;
  while (next_reading_ <= now) {
    for (int i = 0; i < options_.burst; ++i) {
      std::optional<std::string> line = source_.next();
      if (!line) break;
      send_reading(*line, now);
    }
    next_reading_ += std::max<int64_t>(1, std::llround(period_ms * options_.burst));
  }
}

std::string Meter::take_output(int64_t now) {
  std::string out;
  while (!output_.empty() && output_.front().due <= now) {
    out += output_.front().bytes;
    output_.pop_front();
  }
  return out;
}

std::optional<int64_t> Meter::next_due() const {
  std::optional<int64_t> due;
  if (!output_.empty()) due = output_.front().due;
  if (streaming_ && (!due || next_reading_ < *due)) due = next_reading_;
  return due;
}

}  // namespace dialwise::meter_sim
