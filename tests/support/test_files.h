// Whole files for tests: read one into a string, write a string as one.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

namespace dialwise::testing {

// A monospace TrueType font that every test machine has (Debian's fonts-dejavu-core).
inline constexpr char kMonospaceFontFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// The whole content of a file; empty when it cannot be read.
inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace dialwise::testing
