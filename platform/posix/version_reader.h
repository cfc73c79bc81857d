// Reading one named section of an ELF file on disk: how the program finds the version
// record it carries in its own executable. Any file that is not a well-formed 64-bit
// little-endian ELF file, or lacks the section, gives nothing; it never crashes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace dialwise::platform::posix {

// The bytes of the section called `name` in the ELF file at `path`, at most the
// first `max_bytes` of them. Nothing when the file cannot be read, is not a 64-bit
// little-endian ELF file, has no such section, or the section holds no file bytes.
std::optional<std::string> read_elf_section(const std::string& path, const std::string& name,
                                            size_t max_bytes);

}  // namespace dialwise::platform::posix
