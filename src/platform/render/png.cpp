#include "platform/render/png.h"

#include <stb_image_write.h>

namespace td::render {

bool writePng(const std::string& path, int width, int height,
              const std::vector<std::uint8_t>& rgba, std::string& error) {
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        error = "no picture to write to " + path;
        return false;
    }
    // A picture with no transparency (every screenshot) is written without its alpha, and
    // both at the writer's strongest compression: a quarter and more smaller, the same pixels.
    stbi_write_png_compression_level = 9;
    bool opaque = true;
    for (std::size_t i = 3; i < rgba.size() && opaque; i += 4) opaque = rgba[i] == 255;
    bool written = false;
    if (opaque) {
        std::vector<std::uint8_t> rgb;
        rgb.reserve(rgba.size() / 4 * 3);
        for (std::size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), &rgba[i], &rgba[i] + 3);
        written = stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3) != 0;
    } else {
        written = stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
    }
    if (!written) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace td::render
