// The capture reader over any file: no crash; an error names its line and fits on
// one; the events read are whole, in time order, and written again they read back the
// same; reading line by line agrees with reading the whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "meter/capture_format.h"

using namespace dialwise;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const CaptureFile file = read_capture(text);
  if (!file.error.empty()) {
    FUZZ_CHECK(file.error.compare(0, 5, "line ") == 0);
    FUZZ_CHECK(file.error.find('\n') == std::string::npos);
    FUZZ_CHECK(!file.torn_last_line);
  }
  int64_t last = 0;
  std::string written = capture_header_line();
  for (const CaptureEvent& event : file.events) {
    FUZZ_CHECK(!event.bytes.empty());
    FUZZ_CHECK(event.at_us >= last);
    last = event.at_us;
    const std::string line = format_capture_event(event);
    FUZZ_CHECK(line.find('\n') == line.size() - 1);
    written += line;
  }
  const CaptureFile again = read_capture(written);
  FUZZ_CHECK(again.error.empty() && !again.torn_last_line);
  FUZZ_CHECK(again.events == file.events);

  CaptureLineReader reader;
  std::vector<CaptureEvent> events;
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    const CaptureLineReader::Result result =
        reader.read_line(std::string_view(text).substr(start, end - start));
    start = end + 1;
    if (result.kind == CaptureLineReader::Kind::kError) break;
    if (result.kind == CaptureLineReader::Kind::kEvent) events.push_back(result.event);
  }
  FUZZ_CHECK(events.size() >= file.events.size());
  FUZZ_CHECK(std::vector<CaptureEvent>(events.begin(),
                                       events.begin() + static_cast<long>(file.events.size())) ==
             file.events);
  return 0;
}
