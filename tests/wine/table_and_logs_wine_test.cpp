// Table mode and the reading logs of dialwise.exe under Wine: the 57-column text
// window with its black-on-grey header and one row per reading (white primary, yellow
// secondary), and the log and CSV files byte for byte, CR LF included, named after
// the program and its start time in the directory it started in.
#include <algorithm>
#include <regex>
#include <string>

#include "tests/support/text_screen.h"
#include "tests/wine/wine_test_bed.h"

namespace dialwise::testing {
namespace {

using std::chrono::seconds;

const Rgb kBlack{0, 0, 0};
const Rgb kLightGrey{170, 170, 170};
const Rgb kWhite{255, 255, 255};
const Rgb kYellow{255, 255, 85};

constexpr int kCell = 8;
constexpr int kRowHeight = 16;

// Whether any pixel of a text cell (1-based) has the colour.
bool cell_has(const Capture& shot, int row, int column, Rgb colour) {
  for (int y = (row - 1) * kRowHeight; y < row * kRowHeight; ++y) {
    for (int x = (column - 1) * kCell; x < column * kCell; ++x) {
      if (shot.at(x, y) == colour) return true;
    }
  }
  return false;
}

// A text in a field of the width: its first characters, padded with spaces.
std::string field(const std::string& text, size_t width) {
  return text.substr(0, width) + std::string(width - std::min(width, text.size()), ' ');
}

// Columns 22 to 56 of a reading log line.
std::string log_values(const std::string& v1, const std::string& u1, const std::string& v2,
                       const std::string& u2) {
  return field(v1, 7) + " " + field(u1, 8) + "   " + field(v2, 7) + " " + field(u2, 8);
}

using WineTableAndLogs = WineTest;

TEST_F(WineTableAndLogs, TableRowsAndTheLogFilesByteForByte) {
  // Table mode shows the identified meter in the title with the first reading only.
  start_sim();
  start_program({"COM7", "-rows5"});
  const struct {
    std::string line;
    std::string log_part;  // columns 22 to 56 of the log line
    std::string csv_part;  // the record after its date and time
  } readings[] = {
      {"+1.2345E+0 VDC", log_values("+1.2345", "V", "", ""), "+1.2345,V,,"},
      {"+230.12E+0 VAC, +50.002E+0 FREQ", log_values("+230.12", "V", "+50.002", "Hz"),
       "+230.12,V,+50.002,Hz"},
      {"-12.345E-6 ADC",
       log_values("-12.345",
                  "\xE6"
                  "A",
                  "", ""),
       "-12.345,\xE6"
       "A,,"},
  };
  for (const auto& reading : readings) sim->feed(reading.line + "\r\n");
  ASSERT_TRUE(run->wait_for_title("dialwise (COM7) 45, 0, 1.6 D1.6 | -12.345", seconds(30)))
      << run->title();

  // The window: 57 columns by 6 rows (header and five table rows) of 8 by 16 cells.
  const XWindowId window = run->wait_for_window();
  ASSERT_TRUE(run->wait_for_size(57 * kCell, 6 * kRowHeight));
  Capture shot;
  const bool shown = wait_until(
      [&] {
        shot = run->x().capture_on_top(window);
        // Row 4 holds the third reading: its value in white from column 25.
        return shot.width == 57 * kCell && cell_has(shot, 4, 25, kWhite);
      },
      nullptr, seconds(15));
  shot.write_png(screenshot_path("wine_table_mode"));
  ASSERT_TRUE(shown) << "the third row never showed";
  // The header: black letters on light grey, the whole row wide.
  EXPECT_EQ(shot.at(1, 1), kLightGrey);
  EXPECT_EQ(shot.at(57 * kCell - 2, kRowHeight - 2), kLightGrey);
  EXPECT_TRUE(cell_has(shot, 1, 5, kBlack));  // the D of "Date"
  // Rows 2 to 4: grey date and time, the white primary value, the yellow secondary.
  for (int row = 2; row <= 4; ++row) {
    EXPECT_TRUE(cell_has(shot, row, 2, kLightGrey)) << row;
    EXPECT_TRUE(cell_has(shot, row, 26, kWhite)) << row;
  }
  EXPECT_TRUE(cell_has(shot, 3, 43, kYellow));
  EXPECT_FALSE(cell_has(shot, 2, 43, kYellow));

  // A user's resize to twice the size: the grid stays as it is and is stretched
  // (smoothly, HALFTONE), so solid areas keep their colours and the letters show.
  // (Moved to the corner first: a window reaching past the screen cannot be read back.)
  run->x().move(window, 0, 0);
  run->x().resize(window, 2 * 57 * kCell, 2 * 6 * kRowHeight);
  Capture stretched;
  const bool twice = wait_until(
      [&] {
        stretched = run->x().capture_on_top(window);
        // The header row, now twice as high, reaches the right edge once repainted.
        return stretched.width == 2 * 57 * kCell && stretched.height == 2 * 6 * kRowHeight &&
               stretched.at(2, 2) == kLightGrey &&
               stretched.at(2 * 57 * kCell - 3, 2 * kRowHeight - 3) == kLightGrey;
      },
      nullptr, seconds(15));
  stretched.write_png(screenshot_path("wine_table_mode_stretched"));
  ASSERT_TRUE(twice) << stretched.width << "x" << stretched.height << " running " << run->running()
                     << "\n"
                     << run->error_output();
  int dark_in_header = 0, white_in_row_4 = 0;
  for (int x = 0; x < stretched.width; ++x) {
    for (int y = 0; y < 2 * kRowHeight; ++y) dark_in_header += stretched.at(x, y).r < 60;
    for (int y = 6 * kRowHeight; y < 8 * kRowHeight; ++y) {
      white_in_row_4 += stretched.at(x, y) == kWhite;
    }
  }
  EXPECT_GT(dark_in_header, 200);  // the header's words
  EXPECT_GT(white_in_row_4, 50);   // the third reading's value, core of its strokes

  ASSERT_TRUE(type_key(window, "Escape"));
  ASSERT_EQ(run->wait_exit(seconds(20)), 0);

  // The files: one log and one CSV file with the same stamp, from the program's name.
  const std::string log_path = only_file_with_suffix(run->work_dir(), ".log");
  const std::string csv_path = only_file_with_suffix(run->work_dir(), ".csv");
  ASSERT_FALSE(log_path.empty());
  ASSERT_FALSE(csv_path.empty());
  const std::regex name(".*/dialwise_(\\d{8}_\\d{6})\\.(log|csv)");
  std::smatch log_name, csv_name;
  ASSERT_TRUE(std::regex_match(log_path, log_name, name)) << log_path;
  ASSERT_TRUE(std::regex_match(csv_path, csv_name, name)) << csv_path;
  EXPECT_EQ(log_name[1], csv_name[1]);

  const std::string date_time = "\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d";
  const std::string csv_date_time = "\\d\\d-\\d\\d-\\d{4},\\d\\d:\\d\\d:\\d\\d";
  std::string log_pattern, csv_pattern = "Rec,Date,Time,Val1,Unit1,Val2,Unit2\r\n";
  int record = 0;
  auto escaped = [](const std::string& text) {
    return std::regex_replace(text, std::regex("[.+*?()\\[\\]{}|^$\\\\]"), "\\$&");
  };
  for (const auto& reading : readings) {
    log_pattern += date_time + "  " + escaped(reading.log_part) + "\r\n";
    csv_pattern += " " + std::to_string(++record) + " ," + csv_date_time + "," +
                   escaped(reading.csv_part) + "\r\n";
  }
  const std::string log = read_file(log_path);
  const std::string csv = read_file(csv_path);
  EXPECT_TRUE(std::regex_match(log, std::regex(log_pattern))) << log;
  EXPECT_TRUE(std::regex_match(csv, std::regex(csv_pattern))) << csv;
}

}  // namespace
}  // namespace dialwise::testing
