// The steps of the polled dialogue, built from a model's row, and the roles of the
// lines it answers with.
#include "meter/scpi_dialogue.h"

#include <cctype>

namespace dialwise::scpi {
namespace {

// Turns a model's row into the steps of each phase of the dialogue, from opening to closing, and
// sorts the lines that come back. command() makes a step without a reply, query() one that waits
// up to the model's reply time; both add the model's terminator. Nothing is sent here: the caller
// carries out the steps in order and hands each line to line_role().
constexpr char kCtrlC = '\x03';
// After Ctrl-C the meter empties its buffers; give it a moment before the next command.
constexpr int kClearPauseMs = 100;
constexpr std::string_view kMeasureSlot = "{measure}";

Step command(const ScpiModel& model, std::string_view text, int pause_after_ms = 0) {
  return {std::string(text) + std::string(model.terminator), false, 0, pause_after_ms};
}

Step query(const ScpiModel& model, std::string_view text) {
  return {std::string(text) + std::string(model.terminator), true, model.reply_timeout_ms, 0};
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// "=>", "?>", "!>", "3>", ">": one optional mark, then ">".
bool prompt(std::string_view line) {
  if (line == ">") return true;
  return line.size() == 2 && line[1] == '>' &&
         (line[0] == '=' || line[0] == '?' || line[0] == '!' ||
          std::isdigit(static_cast<unsigned char>(line[0])));
}

// The casts matter: toupper is undefined for a negative char, which a garbled byte can be.
bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::vector<Step> opening_steps(const ScpiModel& model) {
  std::vector<Step> steps;
  // Ctrl-C goes out alone, without the terminator, and ahead of the setup commands, which the
  // clearing would otherwise discard.
  if (model.clears_with_ctrl_c) steps.push_back({std::string(1, kCtrlC), false, 0, kClearPauseMs});
  for (const std::string_view setup : model.setup) {
    if (!setup.empty()) steps.push_back(command(model, setup));
  }
  return steps;
}

std::vector<Step> function_steps(const ScpiModel& model) {
  std::vector<Step> steps;
  if (!model.function_query.empty()) steps.push_back(query(model, model.function_query));
  if (!model.range_query.empty()) steps.push_back(query(model, model.range_query));
  return steps;
}

std::vector<Step> temperature_unit_steps(const ScpiModel& model) {
  if (model.temperature_unit_query.empty()) return {};
  return {query(model, model.temperature_unit_query)};
}

std::vector<Step> reading_steps(const ScpiModel& model, Function function) {
  std::string text(model.reading_query);
  if (const size_t slot = text.find(kMeasureSlot); slot != std::string::npos) {
    const std::string_view path = measure_path(function);
    // A function without a measure path gives no steps at all, not even the trigger, so an empty
    // list means that there is nothing to poll.
    if (path.empty()) return {};
    text.replace(slot, kMeasureSlot.size(), path);
  }
  std::vector<Step> steps;
  if (!model.trigger.empty())
    steps.push_back(command(model, model.trigger, model.trigger_pause_ms));
  // Last, so that the trigger and its pause come before the question.
  steps.push_back(query(model, text));
  return steps;
}

std::vector<Step> closing_steps(const ScpiModel& model) {
  if (model.going_local.empty()) return {};
  return {command(model, model.going_local)};
}

// The order decides: blank lines first, then the model's own acknowledgement, prompt and echo, and
// the rest is a reply. For a model that does not acknowledge commands, "OK" is therefore a reply.
LineRole line_role(const ScpiModel& model, std::string_view line, std::string_view last_command) {
  const std::string_view text = trimmed(line);
  if (text.empty()) return LineRole::kEmpty;
  if (model.acknowledges_commands && same_ignoring_case(text, "OK"))
    return LineRole::kAcknowledgement;
  if (model.echoes_and_prompts) {
    if (prompt(text)) return LineRole::kPrompt;
    // The last command still carries its terminator, so it is trimmed too: "*IDN?\r" matches the
    // line "*idn?".
    if (same_ignoring_case(text, trimmed(last_command))) return LineRole::kEcho;
  }
  return LineRole::kReply;
}

}  // namespace dialwise::scpi
