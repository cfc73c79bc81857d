// Reading a named section from an ELF file: a small hand-made ELF file, and files that
// are garbled or not ELF at all, none of which may crash the reader or make it read
// past the file. The real executable is read in version_record_integration_test.cpp.
#include "platform/posix/version_reader.h"

#include <elf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>

#include "tests/support/test_files.h"

namespace dialwise::platform::posix {
namespace {

using dialwise::testing::read_file;
using dialwise::testing::write_file;

namespace fs = std::filesystem;

// This must stay spelled as in TinyElf's name table. If the two drift apart, the malformed cases
// still pass, but only because no section has the requested name.
const char kSection[] = ".dialwise_version";

// Gives each test a directory of its own and removes it with everything inside when the object
// goes out of scope, also when an ASSERT leaves the test early.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "dw_elf_XXXXXX").string();
    // mkdtemp writes the chosen name over the six X's in place, so it needs a writable string and
    // not a literal.
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// A minimal ELF64 file: the null section, the section-name table and one data section.
struct TinyElf {
  // The layout is fixed: file header at 0, names at 64, data at 96, section headers at 128. Names
  // and data have 32 bytes each, and longer content would run into the next part.
  static constexpr uint64_t kNamesAt = sizeof(Elf64_Ehdr);
  static constexpr uint64_t kDataAt = kNamesAt + 32;
  static constexpr uint64_t kHeadersAt = kDataAt + 32;

  // Zero-initialising matters: sections[0] stays the all-zero null section, and every field the
  // constructor leaves alone is 0.
  Elf64_Ehdr header{};
  Elf64_Shdr sections[3]{};
  // The explicit length keeps the embedded zero bytes, at which a plain C string would end. It
  // counts 1 + 9 + 1 + 17 + 1 = 29, including the last name's terminator.
  std::string names{"\0.shstrtab\0.dialwise_version\0", 29};
  std::string data = "the record's bytes";

  TinyElf() {
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_type = ET_EXEC;
    header.e_machine = EM_X86_64;
    header.e_version = EV_CURRENT;
    header.e_ehsize = sizeof(Elf64_Ehdr);
    header.e_shoff = kHeadersAt;
    header.e_shentsize = sizeof(Elf64_Shdr);
    header.e_shnum = 3;
    // Index 1 makes sections[1] the table in which the sh_name offsets are looked up.
    header.e_shstrndx = 1;
    sections[1].sh_name = 1;
    sections[1].sh_type = SHT_STRTAB;
    sections[1].sh_offset = kNamesAt;
    sections[1].sh_size = names.size();
    // Offset 11 follows the leading zero byte, the nine characters of .shstrtab and their
    // terminator.
    sections[2].sh_name = 11;
    sections[2].sh_type = SHT_PROGBITS;
    sections[2].sh_offset = kDataAt;
    sections[2].sh_size = data.size();
  }

  // The parts always go to the same places; only the fields say where they are.
  std::string bytes() const {
    // 128 + 3 * 64 = 320 bytes in all. The replacements below swap equal lengths, so nothing after
    // them shifts.
    std::string out(kHeadersAt + sizeof sections, '\0');
    std::memcpy(out.data(), &header, sizeof header);
    out.replace(kNamesAt, names.size(), names);
    out.replace(kDataAt, data.size(), data);
    std::memcpy(out.data() + kHeadersAt, sections, sizeof sections);
    return out;
  }
};

TEST(ElfSection, FindsTheSectionByItsWholeName) {
  TempDir dir;
  const fs::path file = dir / "tiny";
  const TinyElf elf;
  write_file(file, elf.bytes());
  EXPECT_EQ(read_elf_section(file, kSection, 1024), elf.data);
  // A limit below the section's 18 bytes shortens the result to "the" and is not a failure.
  EXPECT_EQ(read_elf_section(file, kSection, 3), elf.data.substr(0, 3));
  EXPECT_EQ(read_elf_section(file, ".shstrtab", 1024), elf.names);
  // A mere prefix of the stored name must not match, nor must a longer name that starts with it.
  EXPECT_EQ(read_elf_section(file, ".dialwise", 1024), std::nullopt);
  EXPECT_EQ(read_elf_section(file, ".dialwise_version_2", 1024), std::nullopt);
  EXPECT_EQ(read_elf_section(file, ".text", 1024), std::nullopt);
  // The test program itself carries no version record.
  EXPECT_EQ(read_elf_section(fs::read_symlink("/proc/self/exe"), kSection, 1024), std::nullopt);
}

// Each case spoils one aspect of an otherwise valid file, so a failure points at one check, named
// by its label.
TEST(ElfSection, MalformedFilesGiveNothing) {
  struct Case {
    const char* what;
    std::function<void(TinyElf&)> spoil;
  };
  const Case cases[] = {
      {"bad magic", [](TinyElf& e) { e.header.e_ident[1] = 'X'; }},
      {"32-bit class", [](TinyElf& e) { e.header.e_ident[EI_CLASS] = ELFCLASS32; }},
      {"big-endian", [](TinyElf& e) { e.header.e_ident[EI_DATA] = ELFDATA2MSB; }},
      {"section header size", [](TinyElf& e) { e.header.e_shentsize = 40; }},
      {"no sections", [](TinyElf& e) { e.header.e_shnum = 0; }},
      {"name table index past the end", [](TinyElf& e) { e.header.e_shstrndx = 3; }},
      {"extended name table index", [](TinyElf& e) { e.header.e_shstrndx = SHN_XINDEX; }},
      {"section headers past the end", [](TinyElf& e) { e.header.e_shoff = 1u << 20; }},
      {"section headers at a wrapping offset",
       [](TinyElf& e) { e.header.e_shoff = UINT64_MAX - 8; }},
      {"more section headers than the file holds", [](TinyElf& e) { e.header.e_shnum = 0xFFFF; }},
      {"name table past the end", [](TinyElf& e) { e.sections[1].sh_offset = 1u << 20; }},
      {"name table too large", [](TinyElf& e) { e.sections[1].sh_size = UINT64_MAX; }},
      {"name table without bytes", [](TinyElf& e) { e.sections[1].sh_type = SHT_NOBITS; }},
      {"name offset past the table", [](TinyElf& e) { e.sections[2].sh_name = 4000; }},
      {"name without its terminator",
       [](TinyElf& e) { e.sections[1].sh_size = e.names.size() - 1; }},
      {"section past the end", [](TinyElf& e) { e.sections[2].sh_offset = 1u << 20; }},
      {"section too large", [](TinyElf& e) { e.sections[2].sh_size = 1u << 20; }},
      {"section at a wrapping offset",
       [](TinyElf& e) {
         // 2^64 - 3 plus 16 wraps round to 13, which looks as if it lay inside the 320-byte file.
         // A bounds check that simply adds offset and size would accept it.
         e.sections[2].sh_offset = UINT64_MAX - 2;
         e.sections[2].sh_size = 16;
       }},
      {"section without bytes", [](TinyElf& e) { e.sections[2].sh_type = SHT_NOBITS; }},
  };
  TempDir dir;
  const fs::path file = dir / "tiny";
  for (const Case& c : cases) {
    // A fresh object for each case keeps one case's damage out of the next.
    TinyElf elf;
    c.spoil(elf);
    write_file(file, elf.bytes());
    EXPECT_EQ(read_elf_section(file, kSection, 1024), std::nullopt) << c.what;
  }
}

TEST(ElfSection, NoFileOrNoElfFileGivesNothing) {
  TempDir dir;
  write_file(dir / "empty", "");
  write_file(dir / "text", "COM3 -nolog\n");
  // The literal is split because E is a hex digit: written together, the escape would run on into
  // it.
  write_file(dir / "magic only",
             "\x7f"
             "ELF");
  fs::create_directory(dir / "directory");
  // Opening a FIFO for reading normally waits for a writer, and there is none here, so a blocking
  // open would hang the test.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);  // must not block the reader
  for (const char* name : {"missing", "empty", "text", "magic only", "directory", "fifo"}) {
    EXPECT_EQ(read_elf_section(dir / name, kSection, 1024), std::nullopt) << name;
  }
}

TEST(ElfSection, RandomlyDamagedHeadersNeverReadPastTheLimit) {
  TempDir dir;
  const fs::path file = dir / "damaged";
  const std::string good = TinyElf().bytes();
  // The fixed seed repeats the same damage on each run with the same standard library, so a
  // failure can be reproduced.
  std::mt19937 random(20251022);
  std::uniform_int_distribution<size_t> position(0, good.size() - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  int found = 0;
  for (int round = 0; round < 400; ++round) {
    std::string damaged = good;
    // One to four bytes are overwritten per round, anywhere in the file; a random byte may equal
    // the old one.
    for (int flips = 1 + round % 4; flips > 0; --flips) {
      damaged[position(random)] = static_cast<char>(byte(random));
    }
    write_file(file, damaged);
    // The limit of 8 is below the intact section's 18 bytes, so even an undamaged result has to be
    // cut.
    const auto section = read_elf_section(file, kSection, 8);
    if (section) {
      ++found;
      EXPECT_LE(section->size(), 8u);
    }
  }
  // Most damage hits bytes the reader does not need; it still finds the section then.
  EXPECT_GT(found, 0);
}

}  // namespace
}  // namespace dialwise::platform::posix
