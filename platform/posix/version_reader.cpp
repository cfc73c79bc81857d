// Finds a section by name through the section headers and the section-name string
// table, checking every offset and size against the file before reading, so a
// truncated or garbled file gives nothing instead of a crash or a huge allocation.
#include "platform/posix/version_reader.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace dialwise::platform::posix {
namespace {

class OpenFile {
 public:
  explicit OpenFile(const std::string& path)
      // O_NONBLOCK: a FIFO given as the path must not block the open.
      : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
    struct stat info {};
    // Only a regular file has a size to check offsets against (and cannot hang a read).
    if (fd_ >= 0 && fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) {
      size_ = static_cast<uint64_t>(info.st_size);
      usable_ = true;
    }
  }
  ~OpenFile() {
    if (fd_ >= 0) close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  bool usable() const { return usable_; }

  // True when [offset, offset + length) lies inside the file.
  bool holds(uint64_t offset, uint64_t length) const {
    return offset <= size_ && length <= size_ - offset;
  }

  // Reads exactly `length` bytes at `offset`; false when the file holds fewer.
  bool read_at(uint64_t offset, void* buffer, size_t length) const {
    if (!holds(offset, length)) return false;
    auto* out = static_cast<char*>(buffer);
    while (length > 0) {
      const ssize_t got = pread(fd_, out, length, static_cast<off_t>(offset));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;  // an error, or the file shrank under us
      out += got;
      offset += static_cast<uint64_t>(got);
      length -= static_cast<size_t>(got);
    }
    return true;
  }

 private:
  int fd_;
  uint64_t size_ = 0;
  bool usable_ = false;
};

bool is_readable_elf64(const Elf64_Ehdr& header) {
  return std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
         header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_ident[EI_DATA] == ELFDATA2LSB &&
         header.e_shentsize == sizeof(Elf64_Shdr) && header.e_shnum > 0 &&
         header.e_shstrndx < header.e_shnum;  // also rules out the extended index SHN_XINDEX
}

// The section's bytes when it keeps them in the file.
std::optional<std::string> section_bytes(const OpenFile& file, const Elf64_Shdr& section,
                                         uint64_t max_bytes) {
  if (section.sh_type == SHT_NOBITS || !file.holds(section.sh_offset, section.sh_size)) {
    return std::nullopt;
  }
  std::string bytes(static_cast<size_t>(std::min<uint64_t>(section.sh_size, max_bytes)), '\0');
  if (!file.read_at(section.sh_offset, bytes.data(), bytes.size())) return std::nullopt;
  return bytes;
}

}  // namespace

std::optional<std::string> read_elf_section(const std::string& path, const std::string& name,
                                            size_t max_bytes) {
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the ELF fields are read in host order");
  const OpenFile file(path);
  if (!file.usable()) return std::nullopt;

  Elf64_Ehdr header{};
  if (!file.read_at(0, &header, sizeof header) || !is_readable_elf64(header)) return std::nullopt;

  std::vector<Elf64_Shdr> sections(header.e_shnum);
  if (!file.read_at(header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr))) {
    return std::nullopt;
  }

  // The section-name table, read whole: it is checked against the file's size first.
  const Elf64_Shdr& names_section = sections[header.e_shstrndx];
  const std::optional<std::string> names =
      section_bytes(file, names_section, names_section.sh_size);
  if (!names) return std::nullopt;

  for (const Elf64_Shdr& section : sections) {
    if (section.sh_name >= names->size()) continue;
    const size_t end = names->find('\0', section.sh_name);
    if (end == std::string::npos) continue;  // a name without its terminator is no name
    if (names->compare(section.sh_name, end - section.sh_name, name) == 0) {
      return section_bytes(file, section, max_bytes);
    }
  }
  return std::nullopt;
}

}  // namespace dialwise::platform::posix
