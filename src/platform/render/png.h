// Writing pictures as PNG files (stb_image_write).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace td::render {

// Writes RGBA rows from the top to path (as RGB when every pixel is opaque); false with error
// naming the file when it cannot.
bool writePng(const std::string& path, int width, int height,
              const std::vector<std::uint8_t>& rgba, std::string& error);

}  // namespace td::render
