// The reading page, byte for byte: its fixed pieces, the reading texts, the units'
// web form, the date and time from two clock readings, and escaping of what the
// meter sends.
#include "web/reading_page.h"

#include <gtest/gtest.h>

#include <deque>

#include "base/app_state.h"
#include "identity/identity.h"
#include "tests/support/fake_services.h"
#include "tests/support/reading.h"

namespace dialwise {

namespace {

using testing::set_reading;

// A clock that hands out its readings in turn, to show which reading went where.
class SequenceClock final : public platform::Clock {
 public:
  LocalTime local_time() override {
    ++reads;
    LocalTime next = readings.front();
    if (readings.size() > 1) readings.pop_front();
    return next;
  }
  WallTime wall_time() override { return {}; }
  int64_t monotonic_ms() override { return 0; }
  void sleep_ms(int64_t) override {}

  std::deque<LocalTime> readings;
  int reads = 0;
};

class ReadingPageTest : public ::testing::Test {
 protected:
  void SetUp() override { fake.process.exe = "/opt/meters/dialwise"; }
  void TearDown() override { fake.use_clock(nullptr); }

  testing::FakeServices fake;
};

TEST_F(ReadingPageTest, WholePageForAReading) {
  set_reading("+1.2345", "V", "DC", "+50.000", "Hz", "");
  const std::string expected =
      "<html><head><title>dialwise 25.10.22.5</title>"
      "<link rel='icon' type='image/png' href='https://dialwise.example/Dialwise/dialwise.ico' />"
      "<meta name='viewport' content='width=device-width, initial-scale=1'>"
      "<meta name='mobile-web-app-capable' content='yes'>"
      "<style>"
      "body {background: #000; color:#0f0; font-family:'Arial','Verdana',sans-serif; "
      "font-size:4vh; margin:0; padding:0; text-align: center;}"
      "@font-face {font-family: 'myseg7'; src: url('https://dialwise.example/Dialwise/"
      "Dialwise2.ttf');  format('truetype');}"
      ".val1 {font-family:serif; font-size:13vh;}"
      ".unit1 {font-size:8vh; color:#0f0; text-align:right; line-height: 0.5;}"
      ".val2 {font-family:serif; font-size:8vh;}"
      ".unit2 {font-size:5vh; color:#0f0; text-align:right; line-height: 0.5;}"
      "</style></head><body>"
      "13-Dec-2025&nbsp;&nbsp;15:45:02<br><hr>"
      "<div class='val1'>+1.2345</div><div class='unit1'>V DC</div><br><hr>"
      "<div class='val2'>+50.000</div><div class='unit2'>Hz </div><br><hr>"
      "</body></html>";
  EXPECT_EQ(BUILDHTML(), expected);
}

TEST_F(ReadingPageTest, ProgramNameFollowsTheExecutable) {
  fake.process.exe = "/bench/meter45.exe";
  const std::string page = BUILDHTML();
  EXPECT_EQ(page.rfind("<html><head><title>meter45 25.10.22.5</title>", 0), 0u);
  EXPECT_NE(page.find("href='https://dialwise.example/Dialwise/meter45.ico' />"),
            std::string::npos);
}

TEST_F(ReadingPageTest, BeforeAnyReadingTheBlocksAreEmpty) {
  const std::string page = BUILDHTML();
  EXPECT_NE(page.find("15:45:02<br><hr>"
                      "<div class='val1'></div><div class='unit1'> </div><br><hr>"
                      "<div class='val2'></div><div class='unit2'> </div><br><hr>"
                      "</body></html>"),
            std::string::npos);
}

TEST_F(ReadingPageTest, OhmAndMicroBecomeEntitiesOnBothDisplays) {
  set_reading("+10.000", "k\xEA", "", "+1.000",
              "\xE6"
              "A",
              "AC+DC");
  const std::string page = BUILDHTML();
  EXPECT_NE(page.find("<div class='unit1'>k&#8486; </div>"), std::string::npos);
  EXPECT_NE(page.find("<div class='unit2'>&micro;A AC+DC</div>"), std::string::npos);

  set_reading("+1.000",
              "\xE6"
              "A",
              "DC", "+10.000", "k\xEA", "");
  const std::string swapped = BUILDHTML();
  EXPECT_NE(swapped.find("<div class='unit1'>&micro;A DC</div>"), std::string::npos);
  EXPECT_NE(swapped.find("<div class='unit2'>k&#8486; </div>"), std::string::npos);
}

TEST(BuildReadingPage, SiteAddressNameAndVersionGoWhereTheyBelong) {
  PageFrame in;
  in.program_name = "bench7";
  in.version = "1.2.3.4";
  in.site_base_address = "http://meters.local/";
  in.date = "01-Jan-2030";
  in.time = "00:00:01";
  const std::string page = build_reading_page(Reading{}, in);
  EXPECT_EQ(page.rfind("<html><head><title>bench7 1.2.3.4</title>"
                       "<link rel='icon' type='image/png' "
                       "href='http://meters.local/Dialwise/bench7.ico' />",
                       0),
            0u);
  EXPECT_NE(page.find("src: url('http://meters.local/Dialwise/Dialwise2.ttf');  "
                      "format('truetype');}"),
            std::string::npos);
  EXPECT_NE(page.find("<body>01-Jan-2030&nbsp;&nbsp;00:00:01<br><hr>"), std::string::npos);
}

TEST(UnitWebForm, OnlyFirstOccurrencesAreReplaced) {
  const struct {
    std::string unit;
    std::string web_form;
  } cases[] = {
      // clang-format off
      {"", ""},
      {"V", "V"},
      {"k\xEA", "k&#8486;"},
      {"M\xEA", "M&#8486;"},
      {"\xE6" "A", "&micro;A"},
      {"\xE6" "F", "&micro;F"},
      {"\xEA\xEA", "&#8486;\xEA"},
      {"\xE6\xE6" "A", "&micro;\xE6" "A"},
      {"\xE6\xEA\xE6\xEA", "&micro;&#8486;\xE6\xEA"},
      {"a<b>&\"'", "a&lt;b&gt;&amp;&quot;&#39;"},
      {"&\xEA", "&amp;&#8486;"},  // the entity itself is not escaped again
      // clang-format on
  };
  for (const auto& c : cases) EXPECT_EQ(unit_web_form(c.unit), c.web_form) << c.unit;
}

TEST_F(ReadingPageTest, DateAndTimeComeFromTwoReadingsDateFirst) {
  SequenceClock turning;
  turning.readings = {{2024, 12, 31, 23, 59, 59}, {2025, 1, 1, 0, 0, 0}};
  fake.use_clock(&turning);
  const std::string page = BUILDHTML();
  EXPECT_EQ(turning.reads, 2);
  EXPECT_NE(page.find("<body>31-Dec-2024&nbsp;&nbsp;00:00:00<br><hr>"), std::string::npos);
}

TEST_F(ReadingPageTest, HostileMeterTextsAreEscaped) {
  set_reading("<script>alert('x')</script>", "\"/><img src=x>\xEA", "A&B", "</div>", "\xE6<", "'");
  const std::string page = BUILDHTML();
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("<img"), std::string::npos);
  EXPECT_NE(page.find("<div class='val1'>&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;</div>"
                      "<div class='unit1'>&quot;/&gt;&lt;img src=x&gt;&#8486; A&amp;B</div>"),
            std::string::npos);
  EXPECT_NE(page.find("<div class='val2'>&lt;/div&gt;</div>"
                      "<div class='unit2'>&micro;&lt; &#39;</div>"),
            std::string::npos);
}

TEST(EscapeHtml, OrdinaryReadingsPassUnchanged) {
  for (const char* text : {"+1.2345", "-0.0012", "+9.9999E+9", "DC", "AC+DC", "Hz", ""}) {
    EXPECT_EQ(escape_html(text), text);
  }
  EXPECT_EQ(escape_html("&&<>\"'"), "&amp;&amp;&lt;&gt;&quot;&#39;");
}

TEST_F(ReadingPageTest, PageIsOneLine) {
  set_reading("-0.0012", "M\xEA", "AC", "+0.001", "m\xE6\xEA", "");
  const std::string page = BUILDHTML();
  EXPECT_EQ(page.find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(page.rfind("<html>", 0), 0u);
  EXPECT_EQ(page.size() - page.rfind("</body></html>"), 14u);
}

}  // namespace
}  // namespace dialwise
