// Whole files for tests: read one into a string, write a string as one; a scratch
// directory of a test's own, on any system.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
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

// A new, empty directory in the system's temporary folder, named from the prefix and a
// random tail; empty when none could be made. The test removes it.
inline std::string make_scratch_directory(const std::string& prefix) {
  std::random_device random;
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) return {};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate = base / (prefix + "_" + std::to_string(random()));
    if (std::filesystem::create_directory(candidate, error)) return candidate.string();
  }
  return {};
}

}  // namespace dialwise::testing
