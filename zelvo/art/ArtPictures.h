// The platform's built-in pictures, drawn rather than shipped: the friends' head
// pictures (Data/Head/<n>.png, <n>_16.bmp, <n>_100.gif), the demo apps'
// icons (Data/AppIcons/<id>_16.png, <id>_48.png) and the pictures the demo's
// shares and system messages carry (Data/DemoWeb/pictures/). Soft colours, a figure or a
// plain shape, no text, so that nothing depends on the fonts of the machine.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Art {

inline constexpr int kHeadPictureCount = 40;
inline constexpr int kHeadSide = 100;
inline constexpr int kHeadSmallSide = 16;

// Opaque pixels, 0xRRGGBB, row by row.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> rgb{};
};

// Head picture `number` (1 is the first) and the icon of the demo app at
// `index` in the demo catalog, at a side of `side` pixels.
Picture DrawHeadPicture(int number, int side);
Picture DrawAppIcon(std::size_t index, int side);
// The picture of the demo's share at `index` of its list: `width` wide and a
// third higher, as the share rows show it (60 by 80).
Picture DrawSharePicture(std::size_t index, int width);
inline constexpr int kSharePictureWidth = 120;
// The picture of the demo's system message naming DemoWorld::kSystemPictures
// at `index`: `width` wide and three fifths of it high, as a system row shows
// it (125 by 75).
Picture DrawSystemPicture(std::size_t index, int width);
inline constexpr int kSystemPictureWidth = 250;

// File encodings. A GIF holds at most 256 colours: a picture with more is
// mapped to its 256 most frequent colours (after dropping the low bits), each
// pixel to the nearest of them.
std::vector<std::uint8_t> EncodeGif(const Picture& picture);
std::vector<std::uint8_t> EncodeBmp(const Picture& picture);
bool WritePng(const Picture& picture, const std::filesystem::path& file);
bool WriteBytes(const std::vector<std::uint8_t>& bytes, const std::filesystem::path& file);

// Writes every built-in picture under <root>/Data; false (with the file named
// in `error`) when one cannot be written.
bool WriteBuiltInPictures(const std::filesystem::path& root, std::string& error);

}  // namespace Art
