// The polled dialogue's steps built from the model rows, and the roles of the lines
// a meter answers with.
#include "meter/scpi_dialogue.h"

#include <gtest/gtest.h>

namespace dialwise::scpi {
namespace {

const ScpiModel& model(std::string_view name) {
  const ScpiModel* found = find_model(name);
  EXPECT_NE(found, nullptr) << name;
  return found ? *found : generic_model();
}

TEST(ScpiDialogue, StepsOfEachKindOfModel) {
  struct Case {
    std::string model;
    std::vector<Step> opening, function, reading, closing;
  };
  const Case cases[] = {
      // The 34401A: its port cleared with Ctrl-C, remote, READ? with a long time-out.
      {"34401a",
       {{"\x03", false, 0, 100}, {"SYST:REM\n", false, 0, 0}},
       {{"CONF?\n", true, 1500, 0}},
       {{"READ?\n", true, 1500, 0}},
       {{"SYST:LOC\n", false, 0, 0}}},
      // The Truevolt: INIT, a pause, then FETC?.
      {"34461a",
       {},
       {{"CONF?\n", true, 2000, 0}},
       {{"INIT\n", false, 0, 20}, {"FETC?\n", true, 2000, 0}},
       {}},
      // The Owon asks its range apart.
      {"xdm1041",
       {{"SYST:REM\n", false, 0, 0}},
       {{"FUNC?\n", true, 1500, 0}, {"RANGE1?\n", true, 1500, 0}},
       {{"MEAS1?\n", true, 1500, 0}},
       {{"SYST:LOC\n", false, 0, 0}}},
      // The Rigol names the function in its reading query.
      {"dm3058", {}, {{":FUNC?\n", true, 2000, 0}}, {{":MEAS:VOLT:AC?\n", true, 2000, 0}}, {}},
      {"2000",
       {{":FORM:ELEM READ\n", false, 0, 0}},
       {{":CONF?\n", true, 1500, 0}},
       {{":DATA?\n", true, 1500, 0}},
       {}},
      {"scpi", {}, {{"CONF?\n", true, 2000, 0}}, {{"READ?\n", true, 2000, 0}}, {}},
  };
  for (const Case& c : cases) {
    const ScpiModel& m = model(c.model);
    EXPECT_EQ(opening_steps(m), c.opening) << c.model;
    EXPECT_EQ(function_steps(m), c.function) << c.model;
    EXPECT_EQ(reading_steps(m, Function::kVoltAc), c.reading) << c.model;
    EXPECT_EQ(closing_steps(m), c.closing) << c.model;
  }
}

TEST(ScpiDialogue, ReadingQueriesPerFunction) {
  const ScpiModel& rigol = model("dm3058");
  EXPECT_EQ(reading_steps(rigol, Function::kResistance4Wire)[0].bytes, ":MEAS:FRES?\n");
  EXPECT_EQ(reading_steps(rigol, Function::kCurrentDc)[0].bytes, ":MEAS:CURR:DC?\n");
  // Without a known function there is nothing the Rigol could be asked.
  EXPECT_TRUE(reading_steps(rigol, Function::kUnknown).empty());
  // A model whose query does not name the function asks the same whatever it is.
  EXPECT_EQ(reading_steps(model("34401a"), Function::kUnknown)[0].bytes, "READ?\n");
}

TEST(ScpiDialogue, TemperatureUnitWhereTheModelAsks) {
  EXPECT_EQ(temperature_unit_steps(model("34461a")),
            (std::vector<Step>{{"UNIT:TEMP?\n", true, 2000, 0}}));
  EXPECT_EQ(temperature_unit_steps(model("2000"))[0].bytes, ":UNIT:TEMP?\n");
  EXPECT_TRUE(temperature_unit_steps(model("xdm1041")).empty());
}

TEST(ScpiDialogue, LineRoles) {
  struct Case {
    std::string model;
    std::string line;
    std::string last_command;
    LineRole role;
  };
  const Case cases[] = {
      {"xdm1041", "OK\r\n", "SYST:REM", LineRole::kAcknowledgement},
      {"xdm1041", "ok", "SYST:REM", LineRole::kAcknowledgement},
      {"xdm1041", "-2.758856E-05\n", "MEAS1?", LineRole::kReply},
      {"xdm1041", "\"VOLT AC\"", "FUNC?", LineRole::kReply},
      {"xdm1041", "=>", "FUNC?", LineRole::kReply},  // no terminal: a reply, however odd
      {"34401a", "OK", "READ?", LineRole::kReply},   // no acknowledgements: a reply
      {"34401a", "\r\n", "READ?", LineRole::kEmpty},
      {"8846a", "3>", "READ?", LineRole::kPrompt},
      {"8846a", "=>\r\n", "READ?", LineRole::kPrompt},
      {"8846a", "?>", "READ?", LineRole::kPrompt},
      {"8846a", ">", "READ?", LineRole::kPrompt},
      {"8846a", "read?\r\n", "READ?", LineRole::kEcho},
      {"8846a", "+1.23456789E+00\r\n", "READ?", LineRole::kReply},
      {"8846a", "10>", "READ?", LineRole::kReply},
      {"8846a", "", "READ?", LineRole::kEmpty},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(line_role(model(c.model), c.line, c.last_command), c.role)
        << c.model << " " << c.line;
  }
}

}  // namespace
}  // namespace dialwise::scpi
