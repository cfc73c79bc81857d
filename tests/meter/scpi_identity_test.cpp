// *IDN? replies cut into their fields, and the Fluke 45's reply told apart.
#include "meter/scpi_identity.h"

#include <gtest/gtest.h>

namespace dialwise::scpi {
namespace {

struct IdentityCase {
  std::string reply;
  std::string maker, model, serial, firmware, extra;
  int fields;
};

TEST(ScpiIdentity, ThreeFourAndFiveFields) {
  const IdentityCase cases[] = {
      {"HEWLETT-PACKARD,34401A,0,10-5-2\n", "HEWLETT-PACKARD", "34401A", "0", "10-5-2", "", 4},
      {"KEITHLEY INSTRUMENTS INC.,MODEL 2000,1234567,A19  /A02\r\n", "KEITHLEY INSTRUMENTS INC.",
       "MODEL 2000", "1234567", "A19  /A02", "", 4},
      {"OWON,XDM1241,24412417,V4.3.0,3", "OWON", "XDM1241", "24412417", "V4.3.0", "3", 5},
      {"GW INSTEK,GDM8341,FW1.00\r", "GW INSTEK", "GDM8341", "", "FW1.00", "", 3},
      // The Fluke 45 puts a blank after each comma; blanks go.
      {"FLUKE, 45, 1234567, 1.0 D1.0", "FLUKE", "45", "1234567", "1.0 D1.0", "", 4},
      {"  Rigol Technologies , DM3058 ,DM3L1, 01.01 \n", "Rigol Technologies", "DM3058", "DM3L1",
       "01.01", "", 4},
      // Commas beyond the fifth field stay in it.
      {"A,B,C,D,E,F,G", "A", "B", "C", "D", "E,F,G", 7},
      // Empty serial and firmware are still an identification.
      {"ACME,DMM,,", "ACME", "DMM", "", "", "", 4},
  };
  for (const IdentityCase& c : cases) {
    const std::optional<Identity> id = parse_identity(c.reply);
    ASSERT_TRUE(id.has_value()) << c.reply;
    EXPECT_EQ(id->maker, c.maker) << c.reply;
    EXPECT_EQ(id->model, c.model) << c.reply;
    EXPECT_EQ(id->serial, c.serial) << c.reply;
    EXPECT_EQ(id->firmware, c.firmware) << c.reply;
    EXPECT_EQ(id->extra, c.extra) << c.reply;
    EXPECT_EQ(id->field_count, c.fields) << c.reply;
  }
}

TEST(ScpiIdentity, NotAnIdentification) {
  const std::string replies[] = {"",
                                 "\r\n",
                                 "+1.23456789E+00",
                                 "=>",
                                 "OWON,XDM1041",
                                 ",34401A,0,1",
                                 "HP, ,0,1",
                                 std::string("HP,34401A,0\0,1", 14),
                                 "HP,34401A,0,1\x1b[0m",
                                 "HP,34401A\r,0,1"};
  for (const std::string& reply : replies) {
    EXPECT_FALSE(parse_identity(reply).has_value()) << reply;
  }
}

TEST(ScpiIdentity, TheFlukeFortyFiveStreams) {
  EXPECT_TRUE(answers_like_fluke45("FLUKE, 45, 1234567, 1.0 D1.0"));
  EXPECT_TRUE(answers_like_fluke45("FLUKE, "));
  // The 8846A in its native mode, and the maker in other case, are SCPI meters.
  EXPECT_FALSE(answers_like_fluke45("FLUKE,8846A,2345678,08/02/10-11:53"));
  EXPECT_FALSE(answers_like_fluke45("Fluke, 45, 0, 1"));
  EXPECT_FALSE(answers_like_fluke45("FLUKE,"));
}

}  // namespace
}  // namespace dialwise::scpi
