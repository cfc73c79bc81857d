// The program's capture on fake files and a fake clock: the header, each read and write
// as one line handed over at once with its time, a name that exists never emptied,
// and a failing disk that ends the capture without touching the meter's bytes.
#include "meter/link_capture.h"

#include <gtest/gtest.h>

#include "base/app_state.h"
#include "base/errors.h"
#include "meter/link.h"
#include "meter/serial_line.h"
#include "tests/support/fake_services.h"

namespace dialwise {
namespace {

class LinkCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override { CRLF = "\r\n"; }
  void TearDown() override { stop_link_capture(); }
  testing::FakeServices fake;
};

TEST_F(LinkCaptureTest, EveryReadAndWriteIsOneLineWrittenAtOnce) {
  ASSERT_EQ(start_link_capture("run.cap"), 0);
  EXPECT_TRUE(link_capture_active());
  // The fake clock starts at 1000000 ms.
  const std::string head =
      "# dialwise capture 1\n# started at 1000000.000 ms on the monotonic clock\n";
  EXPECT_EQ(fake.files.contents["run.cap"], head);
  fake.clock.ms += 12;
  capture_link_bytes(CaptureDirection::kToMeter, "*IDN?\r\n");
  capture_link_bytes(CaptureDirection::kFromMeter, "");
  fake.clock.ms += 1000;
  capture_link_bytes(CaptureDirection::kFromMeter, std::string(" +1\xff\x00\\\r\n", 8));
  EXPECT_EQ(fake.files.contents["run.cap"],
            head + "12.000 > *IDN?\\r\\n\n1012.000 < \\x20+1\\xff\\x00\\\\\\r\\n\n");
  EXPECT_EQ(fake.files.writes.size(), 3u) << "one write per line";
  stop_link_capture();
  EXPECT_FALSE(link_capture_active());
  EXPECT_EQ(fake.files.closed, std::vector<std::string>{"run.cap"});
}

TEST_F(LinkCaptureTest, ThroughTheLineToTheMeter) {
  // What SER sends and reads is what the capture holds.
  ASSERT_EQ(start_link_capture("run.cap"), 0);
  ASSERT_EQ(open_meter_link("COM1", {}), 0);
  SER::SEND("*IDN?");
  fake.port.arrive("FLUKE, 45\r\n");
  EXPECT_EQ(SER::RECEIVE(), "FLUKE, 45");
  EXPECT_EQ(fake.files.contents["run.cap"],
            "# dialwise capture 1\n# started at 1000000.000 ms on the monotonic clock\n0.000 > "
            "*IDN?\\r\\n\n0.000 < FLUKE, 45\\r\\n\n");
}

TEST_F(LinkCaptureTest, ANameThatExistsOrAFailingDiskIsNoCapture) {
  fake.files.contents["old.cap"] = "a capture of last week\n";
  EXPECT_EQ(start_link_capture("old.cap"), kPathFileAccessError);
  EXPECT_EQ(fake.files.contents["old.cap"], "a capture of last week\n");
  EXPECT_FALSE(link_capture_active());

  fake.files.create_errors["/gone/run.cap"] = kPathNotFound;
  EXPECT_EQ(start_link_capture("/gone/run.cap"), kPathNotFound);

  ASSERT_EQ(start_link_capture("full.cap"), 0);
  fake.files.write_results = {kPathFileAccessError};
  capture_link_bytes(CaptureDirection::kToMeter, "*IDN?\r\n");
  EXPECT_FALSE(link_capture_active()) << "a failed write ends the capture";
  capture_link_bytes(CaptureDirection::kToMeter, "*IDN?\r\n");
  EXPECT_EQ(fake.files.writes.size(), 2u);  // the header and the one that failed
}

}  // namespace
}  // namespace dialwise
