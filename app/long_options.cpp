// The long options, looked up in one table and found in the command line's words.
#include "app/long_options.h"

#include <string>

#include "app/command_line.h"

namespace dialwise {
namespace {

// Turns command-line words into options through one table that ties each word to its option,
// whether it is answered at once, and how its value is written. The by-word lookups go through
// find_long_word, while long_option_takes_value searches by option. No results are stored: each
// query walks the words again from 1, so the first match wins.
struct LongWord {
  std::string_view word;
  LongOption option;
  bool answers;  // answered on standard output, after which the program ends
  // The value is the next word; stays false for the assigning options, whose value sits in the
  // same word.
  bool takes_value = false;
  bool assigns = false;  // written --word=VALUE, one word
};
constexpr LongWord kLongWords[] = {
    {"--help", LongOption::kHelp, true},
    {"--version", LongOption::kVersion, true},
    {"--list-ports", LongOption::kListPorts, true},
    {"--find", LongOption::kFind, false},
    {"--capture", LongOption::kCapture, false, true},
    {"--meter", LongOption::kMeter, false, false, true},
    {"--rate", LongOption::kRate, false, false, true},
    {"--mqtt", LongOption::kMqtt, false, true},
    {"--mqtt-ca", LongOption::kMqttCa, false, true},
    {"--mqtt-password-file", LongOption::kMqttPasswordFile, false, true},
    {"--low", LongOption::kLow, false, false, true},
    {"--high", LongOption::kHigh, false, false, true},
    {"--quiet", LongOption::kQuiet, false},
    {"--on-alarm", LongOption::kOnAlarm, false, true},
    {"--scale", LongOption::kScale, false, false, true},
    {"--fullscreen", LongOption::kFullscreen, false},
    {"--on-top", LongOption::kOnTop, false},
};

bool matches(const LongWord& entry, std::string_view word) {
  if (!entry.assigns) return entry.word == word;
  // The size test keeps the index below in range and refuses a bare "--low". "--lowest=3" fails
  // because 'e', not '=', follows the name; "--low=" passes with an empty value.
  return word.size() > entry.word.size() && word.starts_with(entry.word) &&
         word[entry.word.size()] == '=';
}

const LongWord* find_long_word(std::string_view word) {
  for (const LongWord& entry : kLongWords) {
    if (matches(entry, word)) return &entry;
  }
  return nullptr;
}

}  // namespace

std::optional<LongOption> long_option(std::string_view word) {
  const LongWord* entry = find_long_word(word);
  if (entry == nullptr) return std::nullopt;
  return entry->option;
}

bool long_option_takes_value(LongOption option) {
  for (const LongWord& entry : kLongWords) {
    if (entry.option == option) return entry.takes_value;
  }
  return false;
}

std::optional<std::string> long_option_value(LongOption option) {
  const int count = word_count();
  for (int i = 1; i <= count; ++i) {
    const std::string word = GETCOMMAND(static_cast<int16_t>(i));
    const LongWord* entry = find_long_word(word);
    if (entry == nullptr || entry->option != option) continue;
    // For "--meter=scpi" the name has 7 characters, so the value starts at 8; "--meter=" gives
    // empty text.
    if (entry->assigns) return word.substr(entry->word.size() + 1);
    // Empty text, not nullopt, lets a caller tell a missing value from an absent option.
    return i < count ? GETCOMMAND(static_cast<int16_t>(i + 1)) : std::string();
  }
  return std::nullopt;
}

bool long_option_given(LongOption option) {
  for (int i = 1; i <= word_count(); ++i) {
    // A word that is no long option gives nullopt, which equals no option.
    if (long_option(GETCOMMAND(static_cast<int16_t>(i))) == option) return true;
  }
  return false;
}

std::optional<LongOption> first_answering_option() {
  for (int i = 1; i <= word_count(); ++i) {
    const LongWord* entry = find_long_word(GETCOMMAND(static_cast<int16_t>(i)));
    if (entry != nullptr && entry->answers) return entry->option;
  }
  return std::nullopt;
}

}  // namespace dialwise
