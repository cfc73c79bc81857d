// The command line over any text: the split into words, GETPARAMS on a fake process
// (the usage screen on a recording screen), the number reader and the MQTT URL reader
// on every word, and the text as an MQTT credentials file. No crash, and the options
// always land in their ranges.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "base/app_state.h"
#include "base/number_reader.h"
#include "fuzz/fuzz_check.h"
#include "web/mqtt_settings.h"
#include "tests/support/fake_screen.h"
#include "tests/support/fake_services.h"

using namespace dialwise;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  const std::vector<std::string> words = split_command_line(text);
  FUZZ_CHECK(words.size() <= 101);
  for (const std::string& word : words) {
    FUZZ_CHECK(!word.empty() && word.find(' ') == std::string::npos);
    const std::string capitals = capitalise(word);
    FUZZ_CHECK(capitals.size() == word.size());
    FUZZ_CHECK(find_option_number(capitals) >= 0);
    const double value = read_number(word);
    FUZZ_CHECK(!std::isnan(value));
    to_option_integer(value);
    // A broker is a host without a user or password, on a port from 1 up.
    std::string why;
    if (const std::optional<MqttBroker> broker = parse_mqtt_url(word, why)) {
      FUZZ_CHECK(!broker->host.empty() && broker->port >= 1);
      FUZZ_CHECK(broker->host.find('@') == std::string::npos);
    } else {
      FUZZ_CHECK(!why.empty());
    }
  }
  std::string why;
  if (const std::optional<MqttCredentials> read = parse_credentials_file(text, why)) {
    FUZZ_CHECK(!read->user.empty() && read->user.find('\n') == std::string::npos);
    FUZZ_CHECK(read->password.find('\n') == std::string::npos);
  } else {
    FUZZ_CHECK(!why.empty());
  }

  testing::FakeServices fake;
  testing::ScopedFakeScreen screen;
  screen.screen.keys = {"x"};  // the key that ends the usage screen
  fake.process.command = text;
  const int16_t named = GETPARAMS();
  FUZZ_CHECK(named == kTrue || named == kFalse);
  // A named port is always taken; without one only --find goes on (to look for it).
  if (!APP.PORT.empty()) FUZZ_CHECK(named == kTrue);
  if (named == kFalse) FUZZ_CHECK(APP.PORT.empty());
  FUZZ_CHECK(APP.LOGGING == kTrue || APP.LOGGING == kFalse);
  FUZZ_CHECK(APP.ROWS == 0 || (APP.ROWS >= 4 && APP.ROWS <= 111));
  FUZZ_CHECK(APP.WEBPORT >= 0);
  const std::string count = GETCOMMAND(-1);
  FUZZ_CHECK(count == std::to_string(words.empty() ? 0 : words.size() - 1));
  return 0;
}
