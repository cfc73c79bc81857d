// The version record's reader on any bytes, taken both as a record and as a whole file
// that may or may not be an ELF file holding the record's section. No crash, no read
// outside the file, and a version is always four numbers of 0 to 255.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "base/product.h"
#include "base/version_record.h"
#include "fuzz/fuzz_check.h"
#include "platform/posix/version_reader.h"

using namespace dialwise;

namespace {

constexpr size_t kRecordBytes = 1024;  // what the program reads of a record

void check_version(const std::optional<std::string>& version) {
  if (!version) return;
  int parts = 0;
  size_t start = 0;
  for (;;) {
    const size_t dot = version->find('.', start);
    const std::string part = version->substr(start, dot - start);
    FUZZ_CHECK(!part.empty() && part.size() <= 3 && std::stoi(part) <= 255);
    ++parts;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  FUZZ_CHECK(parts == 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  check_version(version_from_record(bytes));

  // The same bytes as a file on disk (in memory), read as the program reads its own
  // executable.
  const int file = memfd_create("fuzz-elf", MFD_CLOEXEC);
  if (file < 0) return 0;
  size_t done = 0;
  while (done < size) {
    const ssize_t put = write(file, data + done, size - done);
    if (put <= 0) break;
    done += static_cast<size_t>(put);
  }
  const std::string path = "/proc/self/fd/" + std::to_string(file);
  const std::optional<std::string> section =
      platform::posix::read_elf_section(path, kVersionRecordSection, kRecordBytes);
  close(file);
  if (section) {
    FUZZ_CHECK(section->size() <= kRecordBytes && section->size() <= size);
    check_version(version_from_record(*section));
  }
  return 0;
}
