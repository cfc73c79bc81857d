// The version record that the build puts into the executable, and GETVERSION, which
// reads it back from the executable file and falls back to the built-in version.
#include "base/version_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "identity/identity.h"

#include "tests/support/fake_services.h"
#include "tests/support/test_files.h"

namespace dialwise {
namespace {

using testing::read_file;
using testing::write_file;

namespace fs = std::filesystem;

const char kBuiltInVersion[] = "25.10.22.5";

std::string generated_record() {
  return read_file(DIALWISE_BUILD_DIR "/version_record/version_record.bin");
}

uint16_t u16(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes.at(at)) |
                               static_cast<uint8_t>(bytes.at(at + 1)) << 8);
}

uint32_t u32(const std::string& bytes, size_t at) {
  return u16(bytes, at) | static_cast<uint32_t>(u16(bytes, at + 2)) << 16;
}

void put_u16(std::string& bytes, size_t at, uint16_t value) {
  bytes.at(at) = static_cast<char>(value & 0xFF);
  bytes.at(at + 1) = static_cast<char>(value >> 8);
}

std::string utf16(const std::string& ascii) {
  std::string out;
  for (char c : ascii) out += {c, '\0'};
  return out;
}

// --- the record's layout ---------------------------------------------------------

// One node of the record: length, value length, type, key, value, children.
struct Node {
  uint16_t length = 0;
  uint16_t value_length = 0;
  uint16_t type = 0;
  std::string key;    // ASCII, from UTF-16LE
  std::string value;  // raw bytes
  std::vector<Node> children;
};

size_t aligned(size_t offset) { return (offset + 3) & ~size_t{3}; }

Node parse_node(const std::string& bytes, size_t at) {
  Node node;
  node.length = u16(bytes, at);
  node.value_length = u16(bytes, at + 2);
  node.type = u16(bytes, at + 4);
  EXPECT_EQ(at % 4, 0u) << "nodes start on a 32-bit boundary";
  EXPECT_LE(at + node.length, bytes.size());
  size_t pos = at + 6;
  for (; u16(bytes, pos) != 0; pos += 2) {
    EXPECT_EQ(bytes.at(pos + 1), '\0') << "keys are ASCII";
    node.key += bytes.at(pos);
  }
  pos = aligned(pos + 2);
  const size_t value_bytes = node.type == 1 ? node.value_length * 2u : node.value_length;
  node.value = bytes.substr(pos, value_bytes);
  pos += value_bytes;
  while (aligned(pos) < at + node.length) {
    Node child = parse_node(bytes, aligned(pos));
    pos = aligned(pos) + child.length;
    node.children.push_back(std::move(child));
  }
  EXPECT_EQ(pos, at + node.length) << "node " << node.key << " ends where its length says";
  return node;
}

// A text value: UTF-16LE with its terminating zero, read back as ASCII.
std::string text_of(const Node& node) {
  EXPECT_EQ(node.type, 1) << node.key;
  EXPECT_GE(node.value.size(), 2u) << node.key;
  EXPECT_EQ(node.value.substr(node.value.size() - 2), std::string(2, '\0')) << node.key;
  std::string text;
  for (size_t i = 0; i + 2 < node.value.size(); i += 2) {
    text += node.value[i];
  }
  return text;
}

TEST(VersionRecord, FixedPartAtTheStandardOffsets) {
  const std::string record = generated_record();
  ASSERT_GE(record.size(), 92u);
  ASSERT_LE(record.size(), 1024u) << "the program reads at most 1024 bytes";
  EXPECT_EQ(u16(record, 0), record.size());  // the whole record's length
  EXPECT_EQ(u16(record, 2), 52);             // value length: the fixed part
  EXPECT_EQ(u16(record, 4), 0);              // binary value
  EXPECT_EQ(record.substr(6, 32), utf16("VS_VERSION_INFO") + std::string(2, '\0'));
  EXPECT_EQ(u32(record, 40), 0xFEEF04BDu);        // signature
  EXPECT_EQ(u32(record, 44), 0x00010000u);        // structure version 1.0
  EXPECT_EQ(u32(record, 48), (25u << 16) | 10u);  // file version 25.10
  EXPECT_EQ(u32(record, 52), (22u << 16) | 5u);   //              .22.5
  EXPECT_EQ(u32(record, 56), 0u);                 // product version 0.0
  EXPECT_EQ(u32(record, 60), 0u);                 //                 .0.0
  for (size_t at : {68, 72, 76, 80})
    EXPECT_EQ(u32(record, at), 0u) << at;  // flags, OS, type, subtype
  EXPECT_NE(record.find(utf16("FileVersion") + std::string(2, '\0')), std::string::npos);
}

TEST(VersionRecord, StringTableAndTranslation) {
  const std::string record = generated_record();
  const Node root = parse_node(record, 0);
  EXPECT_EQ(root.key, "VS_VERSION_INFO");
  ASSERT_EQ(root.children.size(), 2u);

  const Node& string_info = root.children[0];
  EXPECT_EQ(string_info.key, "StringFileInfo");
  ASSERT_EQ(string_info.children.size(), 1u);
  const Node& table = string_info.children[0];
  EXPECT_EQ(table.key, "040904E4");  // language 0409, code page 1252
  std::map<std::string, std::string> entries;
  for (const Node& entry : table.children) {
    EXPECT_EQ(entry.value_length * 2u, entry.value.size()) << entry.key;
    entries[entry.key] = text_of(entry);
  }
  const std::string web = "dialwise.example";
  const std::map<std::string, std::string> expected = {
      // clang-format off
      {"FileVersion", "25,10,22,5"}, {"ProductVersion", ""},
      {"FileDescription", "Dialwise2"}, {"InternalName", "Dialwise2"},
      {"OriginalFilename", "Dialwise2"}, {"ProductName", "Dialwise2"},
      {"CompanyName", web}, {"LegalCopyright", web}, {"LegalTrademarks", web},
      {"Comments", web}, {"Web", web},
      // clang-format on
  };
  EXPECT_EQ(entries, expected);

  const Node& var_info = root.children[1];
  EXPECT_EQ(var_info.key, "VarFileInfo");
  ASSERT_EQ(var_info.children.size(), 1u);
  EXPECT_EQ(var_info.children[0].key, "Translation");
  EXPECT_EQ(var_info.children[0].type, 0);
  EXPECT_EQ(var_info.children[0].value, std::string("\x09\x04\xe4\x04", 4));
}

// --- reading the version from a record --------------------------------------------

TEST(VersionFromRecord, TakesTheLowByteOfEachField) {
  struct Case {
    size_t offset;  // of the 16-bit field changed in the generated record
    uint16_t value;
    const char* version;
  };
  const Case cases[] = {
      // clang-format off
      {48, 10, "25.10.22.5"},    // unchanged
      {48, 300, "25.44.22.5"},   // minor 300: its low byte is 44
      {50, 0x0119, "25.10.22.5"},  // major 281 reads as 25
      {50, 255, "255.10.22.5"},
      {54, 0, "25.10.0.5"},      // build
      {52, 65535, "25.10.22.255"},  // revision
      // clang-format on
  };
  for (const Case& c : cases) {
    std::string record = generated_record();
    put_u16(record, c.offset, c.value);
    EXPECT_EQ(version_from_record(record), c.version) << c.offset << " = " << c.value;
  }
}

TEST(VersionFromRecord, FieldsAreFoundFromTheValueLength) {
  // Value length 20: minor at 16, major at 18, revision at 20, build at 22.
  std::string record(24, '\0');
  put_u16(record, 2, 20);
  put_u16(record, 16, 2);
  put_u16(record, 18, 1);
  put_u16(record, 20, 4);
  put_u16(record, 22, 3);
  EXPECT_EQ(version_from_record(record), "1.2.3.4");
  // Too short to hold the build field's low byte.
  EXPECT_EQ(version_from_record(record.substr(0, 22)), std::nullopt);
  EXPECT_EQ(version_from_record(record.substr(0, 23)), "1.2.3.4");
}

TEST(VersionFromRecord, RecordsTooShortGiveNothing) {
  std::string small(40, '\0');
  put_u16(small, 2, 2);  // value length 2 would put minor before the record
  for (const std::string& record :
       {std::string(), std::string(3, '\0'), small, generated_record().substr(0, 54)}) {
    EXPECT_EQ(version_from_record(record), std::nullopt) << record.size() << " bytes";
  }
}

// --- GETVERSION -------------------------------------------------------------------
// Over a fake process; the real executable's own record is read in
// tests/platform/posix/version_record_integration_test.cpp.

class GetVersion : public ::testing::Test {
 protected:
  testing::FakeServices fake;
};

TEST_F(GetVersion, TheRecordOfTheExecutableGivesTheVersion) {
  fake.process.exe = "/opt/meters/meter45";
  std::string record = generated_record();
  fake.process.record = record;
  EXPECT_EQ(GETVERSION(), kBuiltInVersion);
  put_u16(record, 48, 300);  // minor 300: only its low byte counts
  fake.process.record = record;
  EXPECT_EQ(GETVERSION(), "25.44.22.5");
  EXPECT_EQ(fake.process.record_paths.back(), "/opt/meters/meter45");
}

TEST_F(GetVersion, AnUnreadableRecordGivesTheBuiltInVersion) {
  std::string record = generated_record();
  put_u16(record, 48, 300);
  for (const std::optional<std::string>& unreadable :
       {std::optional<std::string>(), std::optional<std::string>(record.substr(0, 40))}) {
    fake.process.record = unreadable;
    EXPECT_EQ(GETVERSION(), kBuiltInVersion);
  }
}

TEST_F(GetVersion, AnExecutablePathOf256CharactersOrMoreIsNotRead) {
  std::string record = generated_record();
  put_u16(record, 48, 300);
  fake.process.record = record;
  for (size_t length : {size_t{255}, size_t{256}}) {
    fake.process.exe = "/" + std::string(length - 1, 'm');
    fake.process.record_paths.clear();
    EXPECT_EQ(GETVERSION(), length < 256 ? "25.44.22.5" : kBuiltInVersion) << length;
    EXPECT_EQ(fake.process.record_paths.size(), length < 256 ? 1u : 0u) << length;
  }
  fake.process.exe = "";  // the system cannot say where the program runs from
  fake.process.record_paths.clear();
  EXPECT_EQ(GETVERSION(), kBuiltInVersion);
  EXPECT_TRUE(fake.process.record_paths.empty());
}

}  // namespace
}  // namespace dialwise
