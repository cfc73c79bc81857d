// The keys' table.
#include "app/extras_keys.h"

#include <string_view>

#include "app/bench.h"
#include "screen/presentation/extras_view.h"
#include "screen/toolkit/window_rules.h"

namespace dialwise {
namespace {

// Turns a key press into a call of the bench or of the extras view by looking it up in one table.
// handle_extras_key compares the key's text with each entry and calls the function of the first
// match. All those functions share one signature, so the small wrappers below exist to fit the
// callees to it, and only the key help uses the time passed along.
struct ExtrasKey {
  std::string_view key;
  void (*act)(int64_t now_ms);
};

void statistics(int64_t) { toggle_statistics(); }
void trend(int64_t) { toggle_trend(); }
void reset(int64_t) { reset_statistics(); }
void hold(int64_t) { toggle_hold(); }
void help(int64_t now_ms) { show_key_help(now_ms); }
void longer(int64_t) { longer_span(); }
void shorter(int64_t) { shorter_span(); }
void low_limit(int64_t) { set_low_limit_to_shown(); }
void high_limit(int64_t) { set_high_limit_to_shown(); }
void no_limits(int64_t) { clear_limits(); }
void zero(int64_t) { toggle_zero_key(); }
void full_screen(int64_t) { toggle_fullscreen(); }

// F11, as the keyboard's scan code reports it.
constexpr char kF11KeyBytes[] = {'\0', static_cast<char>(133)};
// The length is given because the first byte is zero: a view made from a plain pointer would end
// there and be empty.
constexpr std::string_view kF11Key(kF11KeyBytes, sizeof kF11KeyBytes);

constexpr ExtrasKey kExtrasKeys[] = {
    // clang-format off
    {"s", statistics}, {"S", statistics}, {"t", trend},  {"T", trend},
    {"r", reset},      {"R", reset},      {"h", hold},   {"H", hold},
    {kF1Key, help},                       {"?", help},
    {"+", longer},     {"-", shorter},
    {"[", low_limit},  {"]", high_limit}, {"\\", no_limits},
    {"z", zero},       {"Z", zero},       {kF11Key, full_screen},
    // clang-format on
};

}  // namespace

// The whole key text must match, case included, which is why letters have two entries.
void handle_extras_key(const std::string& key, int64_t now_ms) {
  for (const ExtrasKey& entry : kExtrasKeys) {
    if (entry.key == key) {
      entry.act(now_ms);
      return;
    }
  }
}

}  // namespace dialwise
