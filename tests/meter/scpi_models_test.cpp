// The model table: every row matches its meter's reply and no other row does; every
// row's settings are usable; the facts the manuals give are in the rows.
#include "meter/scpi_models.h"

#include <gtest/gtest.h>

#include <set>

#include "meter/scpi_line_settings.h"

namespace dialwise::scpi {
namespace {

// Replies beside the rows' own: other firmware, sister models, other spellings.
struct KnownReply {
  std::string reply;
  // "scpi" is the generic row, the expected result when no specific row fits.
  std::string model;  // the row's name
};
// One row can serve several meters, so the row's name need not be the model in the reply: a 34465A
// is expected on the 34461a row and an 8845A on the 8846a row. Maker and model match without
// regard to case, as the lower-case owon reply shows.
const KnownReply kKnownReplies[] = {
    {"HEWLETT-PACKARD,34401A,0,11-5-2", "34401a"},
    {"Agilent Technologies,34401A,0,11-5-2", "34401a"},
    // A Truevolt set to identify as a 34401A is served as one.
    {"HEWLETT-PACKARD,34401A,MY12345678,A.02.14", "34401a"},
    {"Agilent Technologies,34461A,MY53200001,A.01.10-02.25-01.10-00.35-01-01", "34461a"},
    {"Keysight Technologies,34465A,MY57500001,A.02.16-02.40-02.16-00.52-03-01", "34461a"},
    {"RIGOL TECHNOLOGIES,DM3058E,DM3R192301234,01.01.00.02.02.00", "dm3058"},
    {"Rigol Technologies,DM3068,DM3O183900001,01.01.00.01.08.00", "dm3068"},
    {"Siglent Technologies,SDM3055X-E,SDM35GBX3R0001,3.01.01.03", "sdm3055"},
    {"SIGLENT TECHNOLOGIES,SDM3065X,SDM36HCD4R0001,3.01.01.10", "sdm3065x"},
    {"OWON,XDM1041,2144123,V3.7.2,2", "xdm1041"},
    {"owon,xdm1241,24412417,V4.3.0,3", "xdm1041"},
    {"FLUKE,8845A,1234567,08/02/10-11:53", "8846a"},
    {"KEITHLEY INSTRUMENTS INC.,MODEL 2000,0987654,A20  /A02", "2000"},
    {"KEITHLEY INSTRUMENTS INC.,MODEL DMM6500,04412345,1.7.0b", "dmm6500"},
    {"GW.Inc,GDM8351,FW1.02", "gdm8341"},
    {"GWInstek,GDM-8341,GEN123456,1.00", "gdm8341"},
    // Not in the table: the generic row.
    {"Keithley Instruments,MODEL 2110,1234567,02.03-03-20", "scpi"},
    {"Agilent Technologies,34410A,MY47001234,2.35-2.35-0.09-46-09", "scpi"},
    {"UNI-T,UT8805E,1234,1.0", "scpi"},
    // The Fluke 45 is no SCPI row's: it takes the streaming path before this table.
    {"FLUKE, 45, 1234567, 1.0 D1.0", "scpi"},
};

TEST(ScpiModels, EachRowMatchesItsReplyAndNoOtherRowDoes) {
  // The rows' own sample replies are added to a copy of the list, so a new row in the table is
  // tested here without an edit to this file.
  std::vector<KnownReply> replies(std::begin(kKnownReplies), std::end(kKnownReplies));
  for (const ScpiModel& model : scpi_models())
    replies.push_back({std::string(model.sample_identity), std::string(model.name)});
  for (const KnownReply& known : replies) {
    const std::optional<Identity> id = parse_identity(known.reply);
    ASSERT_TRUE(id.has_value()) << known.reply;
    EXPECT_EQ(match_model(*id).name, known.model) << known.reply;
    // match_model returns a single row and would hide an overlap between two rows. Counting the
    // rows that match shows it, and keeps the result independent of the table's order.
    int matching = 0;
    for (const ScpiModel& model : scpi_models()) {
      // The generic row is kept out of the count because it is the fallback; a reply meant for it
      // must therefore count 0, and any other exactly 1.
      if (!model.generic && pattern_matches(model.maker_pattern, id->maker) &&
          pattern_matches(model.model_pattern, id->model)) {
        ++matching;
      }
    }
    EXPECT_EQ(matching, known.model == "scpi" ? 0 : 1) << known.reply;
  }
}

TEST(ScpiModels, EveryRowIsUsable) {
  std::set<std::string> names;
  int generic_rows = 0;
  for (const ScpiModel& model : scpi_models()) {
    const std::string name(model.name);
    // insert reports false in second when the name is already in the set.
    EXPECT_TRUE(names.insert(name).second) << "two rows named " << name;
    EXPECT_FALSE(model.title.empty()) << name;
    EXPECT_FALSE(model.sample_identity.empty()) << name;
    // A serial port needs its settings; a meter without one is reached on the LAN.
    if (model.line.empty()) {
      // Port 0 stands for no LAN access, so a row with neither line settings nor a port could not
      // be reached at all. A row with line settings may leave the port at 0.
      EXPECT_GT(model.lan_port, 0) << name;
    } else {
      std::string error;
      EXPECT_TRUE(parse_line_settings(model.line, &error).has_value()) << name << ": " << error;
    }
    EXPECT_GE(model.lan_port, 0) << name;
    EXPECT_LE(model.lan_port, 65535) << name;
    EXPECT_FALSE(model.terminator.empty()) << name;
    EXPECT_FALSE(model.function_query.empty()) << name;
    EXPECT_FALSE(model.reading_query.empty()) << name;
    // The query is stored without its line end, which the row holds separately in terminator.
    EXPECT_NE(model.function_query.back(), '\n') << name;
    EXPECT_GE(model.reply_timeout_ms, 500) << name;
    EXPECT_GE(model.display_digits, 4) << name;
    EXPECT_LE(model.display_digits, 8) << name;
    // A limit of 0 switches that half of the rule off, so at least one must be set or no reply
    // could count as an overload.
    EXPECT_TRUE(model.overload.at_least > 0 || model.overload.exactly > 0) << name;
    if (model.generic) ++generic_rows;
  }
  EXPECT_EQ(generic_rows, 1);
  EXPECT_TRUE(scpi_models().back().generic);
  // Compares addresses: generic_model must refer to the row in the table, not to an equal copy, so
  // that callers can recognise it by pointer.
  EXPECT_EQ(&generic_model(), &scpi_models().back());
}

TEST(ScpiModels, TheManualsFacts) {
  // Asked in upper case although the row is named 34401a: the lookup ignores case.
  const ScpiModel* hp = find_model("34401A");
  ASSERT_NE(hp, nullptr);
  EXPECT_EQ(hp->line, "9600/8n2/dtrdsr");
  EXPECT_EQ(hp->setup[0], "SYST:REM");
  EXPECT_EQ(hp->going_local, "SYST:LOC");
  EXPECT_EQ(hp->reading_query, "READ?");
  EXPECT_GE(hp->reply_timeout_ms, 1500);  // an AC reading takes about a second
  EXPECT_TRUE(hp->clears_with_ctrl_c);

  const ScpiModel* owon = find_model("xdm1041");
  ASSERT_NE(owon, nullptr);
  EXPECT_EQ(owon->line, "115200/8n1");
  EXPECT_EQ(owon->function_query, "FUNC?");  // CONF? goes unanswered
  EXPECT_EQ(owon->reading_query, "MEAS1?");
  // This meter sends 1E+9 for an overload. The rule is for that exact value, so a reading of
  // 1.000001E+09 remains a number.
  EXPECT_EQ(owon->overload.exactly, 1e9);
  EXPECT_TRUE(owon->acknowledges_commands);

  const ScpiModel* keithley = find_model("2000");
  ASSERT_NE(keithley, nullptr);
  EXPECT_EQ(keithley->line, "4800/8n1");  // the factory setting
  EXPECT_EQ(keithley->reading_query, ":DATA?");

  const ScpiModel* truevolt = find_model("34461a");
  ASSERT_NE(truevolt, nullptr);
  // A reading takes two steps here: INIT starts the measurement and FETC? collects it, with the
  // pause checked below belonging to the trigger. The 34401A does both with READ?.
  EXPECT_EQ(truevolt->trigger, "INIT");
  EXPECT_EQ(truevolt->reading_query, "FETC?");
  EXPECT_GT(truevolt->trigger_pause_ms, 0);

  EXPECT_GE(find_model("dm3058")->settle_ms, 3000);
  EXPECT_TRUE(find_model("8846a")->echoes_and_prompts);
  EXPECT_EQ(find_model("scpi"), &generic_model());
  // An unknown name gives a null pointer, unlike match_model, which falls back to the generic row.
  // Callers of find_model have to check for it.
  EXPECT_EQ(find_model("fluke45"), nullptr);
  EXPECT_EQ(find_model(""), nullptr);
}

TEST(ScpiModels, Patterns) {
  struct Case {
    std::string pattern;
    std::string text;
    bool matches;
  };
  // A pattern must cover the whole text, so a trailing blank or a leading X spoils the match. The
  // star stands for any run of characters, also none, and the bar separates alternatives, which
  // may be empty: "A||B" matches "" through its middle one, while "|" holds only empty
  // alternatives and refuses "x".
  const Case cases[] = {
      {"34401A", "34401a", true},
      {"34401A", "34401A ", false},
      {"34461A|34465A", "34465A", true},
      {"34461A|34465A", "34460A", false},
      {"DM3058*", "DM3058E", true},
      {"DM3058*", "DM3058", true},
      {"DM3058*", "XDM3058", false},
      {"KEITHLEY INSTRUMENTS*", "Keithley Instruments Inc.", true},
      {"*", "", true},
      {"", "", true},
      {"", "A", false},
      {"A*B*C", "AxxBxxC", true},
      {"A*B*C", "AxxCxxB", false},
      {"*B", "aaab", true},
      {"A||B", "", true},
      {"|", "x", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pattern_matches(c.pattern, c.text), c.matches) << c.pattern << " " << c.text;
}

}  // namespace
}  // namespace dialwise::scpi
