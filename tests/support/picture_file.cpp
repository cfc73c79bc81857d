// Pictures as PNG files, written without a library.
#include "tests/support/picture_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace dialwise::testing {
namespace {

// PNG with stored (uncompressed) deflate blocks: no library needed.
uint32_t crc32_of(const uint8_t* data, size_t size, uint32_t crc = 0) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  // Inverting on the way in and out lets the result for one piece be passed as crc for the next,
  // giving the checksum of both pieces joined.
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void put_chunk(std::vector<uint8_t>& out, const char* kind, const std::vector<uint8_t>& data) {
  // The length counts the data alone, while the checksum below also covers the four letters of the
  // kind. An empty IEND chunk is therefore 12 bytes: length 0, kind, checksum.
  put32(out, static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> body(kind, kind + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  put32(out, crc32_of(body.data(), body.size()));
}

}  // namespace

Rgb Capture::at(int x, int y) const {
  // Outside the picture (or no picture: a window partly off screen gives none) there
  // is nothing to see; a test then fails on the colour, not on a crash.
  if (x < 0 || y < 0 || x >= width || y >= height) return {1, 2, 3};
  // Three bytes per pixel, rows without padding: in a picture 10 wide, x 2 and y 1 give (10 + 2) *
  // 3 = 36.
  const size_t i = (static_cast<size_t>(y) * width + x) * 3;
  return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

bool Capture::write_png(const std::string& path) const {
  std::vector<uint8_t> raw;
  raw.reserve(static_cast<size_t>(height) * (width * 3 + 1));
  for (int y = 0; y < height; ++y) {
    // Each PNG row starts with its filter type; 0 means the pixels follow unchanged. A row 100
    // pixels wide takes 301 bytes.
    raw.push_back(0);
    raw.insert(raw.end(), rgb.begin() + static_cast<long>(y) * width * 3,
               rgb.begin() + static_cast<long>(y + 1) * width * 3);
  }
  std::vector<uint8_t> zlib{0x78, 0x01};
  // Adler-32 over the uncompressed bytes, which zlib wants after the last block; a starts at 1,
  // not 0.
  uint32_t a = 1, b = 0;
  for (uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  // A stored block has a 16-bit length, so 65535 bytes is its limit: 100000 bytes become blocks of
  // 65535 and 34465. The test for at == 0 lets an empty picture still get one final block, without
  // which the stream would have no end.
  for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
    const size_t length = std::min<size_t>(65535, raw.size() - at);
    const bool last = at + length >= raw.size();
    zlib.push_back(last ? 1 : 0);
    // The length and its complement go low byte first, unlike the checksum and the chunk fields,
    // which put32 writes high byte first.
    zlib.push_back(length & 0xFF);
    zlib.push_back(length >> 8);
    zlib.push_back(~length & 0xFF);
    zlib.push_back((~length >> 8) & 0xFF);
    zlib.insert(zlib.end(), raw.begin() + at, raw.begin() + at + length);
    if (last) break;
  }
  put32(zlib, (b << 16) | a);

  std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  put32(header, width);
  put32(header, height);
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
  put_chunk(png, "IHDR", header);
  put_chunk(png, "IDAT", zlib);
  put_chunk(png, "IEND", {});
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(png.data()), static_cast<long>(png.size()));
  return static_cast<bool>(file);
}

std::string screenshot_path(const std::string& name) {
  return std::string(DIALWISE_BUILD_DIR) + "/screenshots/" + name + ".png";
}

}  // namespace dialwise::testing
