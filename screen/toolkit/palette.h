// The standard 16-colour palette that text screens and new surfaces start with, and
// the names of the entries the program draws with.
#pragma once

#include <array>
#include <cstdint>

namespace dialwise {

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

enum Colour : int {
  kBlack = 0,
  kGreen = 2,
  kRed = 4,
  kLightGrey = 7,
  kDarkGrey = 8,
  kLightBlue = 9,
  kBrightGreen = 10,
  kLightRed = 12,
  kYellow = 14,
  kWhite = 15,
};

inline constexpr std::array<Rgb, 16> kPalette16 = {{
    // clang-format off
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
    {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
    // clang-format on
}};

}  // namespace dialwise
